#pragma once

#include <memory>

#include "Platform/View.h"

namespace platform {

/// Animates a view's alpha to `target` over `seconds` on the main loop. A new
/// animation of the same view replaces the running one; a view that goes
/// away ends its animation.
void animateAlpha(const std::shared_ptr<View>& view, double target, double seconds);

} // namespace platform
