#pragma once

#include <chrono>

namespace platform {

/// Time for budgets and warnings. Monotonic, so a clock change while a run is
/// timed cannot produce a negative or huge elapsed time.
class Clock {
public:
    static double nowSeconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double nowMilliseconds() { return nowSeconds() * 1000.0; }
};

} // namespace platform
