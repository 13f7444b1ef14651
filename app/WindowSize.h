#pragma once

#include <vector>

#include "Platform/Geometry.h"

/// A phone's shape, in points, held upright or on its side.
inline constexpr platform::Size kPortraitWindowSize { 390, 844 };
inline constexpr platform::Size kLandscapeWindowSize { 844, 390 };

/// The window's size for the orientations the app allows (the values of
/// AMBViewController::parseInterfaceOrientations): on its side only when
/// no upright orientation is allowed.
platform::Size defaultWindowSize(const std::vector<int>& orientations);
