#pragma once

#include <string>

namespace platform {

/// The identifier used when the bundle's cannot name an application.
inline constexpr const char kFallbackApplicationIdentifier[] = "org.ambrel.App";

/// The application's name on the session bus and in the desktop's menus:
/// the bundle identifier when it is a valid one (dot-separated elements of
/// letters, digits, "_" and "-", at least two, none starting with a digit),
/// else kFallbackApplicationIdentifier.
std::string applicationIdentifier(const std::string& bundleIdentifier);

} // namespace platform
