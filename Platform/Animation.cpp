/*
 * Runs alpha fades frame by frame on the main loop. A per-view generation counter lets only the
 * newest animation of a view keep stepping; older chains return on their next frame.
 */
#include "Platform/Animation.h"

#include <chrono>
#include <map>

#include "Platform/Clock.h"
#include "Platform/MainLoop.h"

namespace platform {

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);

// The animation each view currently runs; older ones notice and stop.
std::map<const View*, unsigned>& generations()
{
    static std::map<const View*, unsigned> map;
    return map;
}

void step(std::weak_ptr<View> weakView, unsigned generation, double from, double target, double start, double seconds)
{
    auto view = weakView.lock();
    if (!view) {
        return;
    }
    auto current = generations().find(view.get());
    if (current == generations().end() || current->second != generation)
        return;
    // A zero or negative duration jumps straight to the target. For example, 0.3 s with 0.15 s
    // elapsed gives progress 0.5, halfway between the starting alpha and the target.
    double progress = seconds > 0 ? (Clock::nowSeconds() - start) / seconds : 1;
    if (progress >= 1) {
        view->setAlpha(target);
        // Erasing the finished view's entry stops the map from growing with every completed
        // animation.
        generations().erase(current);
        return;
    }
    view->setAlpha(from + (target - from) * progress);
    MainLoop::postDelayed(kFrameInterval, [=] { step(weakView, generation, from, target, start, seconds); });
}

} // namespace

void animateAlpha(const std::shared_ptr<View>& view, double target, double seconds)
{
    if (!view)
        return;
    unsigned generation = ++generations()[view.get()];
    step(view, generation, view->alpha(), target, Clock::nowSeconds(), seconds);
}

} // namespace platform
