#pragma once

#include <chrono>
#include <functional>

namespace platform {

/// The host's main run loop: the default GLib main context. Every plugin
/// action, notification and script evaluation runs on it.
class MainLoop {
public:
    using Task = std::function<void()>;

    /// Runs the task on a later turn of the main loop. Safe from any thread;
    /// tasks posted from one thread run in the order they were posted.
    static void post(Task task);
    static void postDelayed(std::chrono::milliseconds delay, Task task);

    static bool isMainThread();
    /// Declares the calling thread the main thread. The program's first
    /// thread is the main thread unless this is called.
    static void markMainThread();

    /// Iterates the main context until `done` answers true or the timeout
    /// passes; answers `done()`. For tests and for short nested waits.
    static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    /// Runs whatever is ready now without blocking.
    static void drain();

    /// Runs the main loop until quit() is called.
    static void run();
    static void quit();
};

} // namespace platform
