#pragma once

#include <functional>

namespace platform {

/// The global concurrent queue of default priority: a fixed pool of worker
/// threads that runs submitted tasks in no guaranteed order.
class BackgroundQueue {
public:
    using Task = std::function<void()>;

    /// Submits the task asynchronously. Exceptions must not escape a task.
    static void submit(Task task);
};

} // namespace platform
