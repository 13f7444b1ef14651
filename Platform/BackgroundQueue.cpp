/*
 * Runs tasks on a lazily created pool of detached threads that share one deque. Each worker pops
 * the oldest task, but tasks then run concurrently across workers.
 */
#include "Platform/BackgroundQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

class WorkerPool {
public:
    WorkerPool()
    {
        // Starts at least four workers, even when hardware_concurrency reports fewer or returns 0.
        unsigned count = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            std::thread([this] { work(); }).detach();
    }

    void submit(BackgroundQueue::Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_ready.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            BackgroundQueue::Task task;
            {
                std::unique_lock lock(m_mutex);
                // The predicate absorbs spurious wakeups. The task runs after the lock is
                // released, so other workers can take tasks in the meantime.
                m_ready.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<BackgroundQueue::Task> m_tasks;
};

WorkerPool& pool()
{
    // Never destroyed: detached workers may still be waiting on it while the
    // process exits.
    static WorkerPool* instance = new WorkerPool;
    return *instance;
}

} // namespace

void BackgroundQueue::submit(Task task)
{
    pool().submit(std::move(task));
}

} // namespace platform
