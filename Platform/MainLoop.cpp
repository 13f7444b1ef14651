#include "Platform/MainLoop.h"

#include <atomic>
#include <glib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::thread::id& mainThreadId()
{
    // Static initialisation happens on the program's first thread.
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
[[maybe_unused]] const std::thread::id s_captureAtStart = mainThreadId();

GMainLoop* s_runningLoop = nullptr;

gboolean runTask(gpointer data)
{
    auto* task = static_cast<MainLoop::Task*>(data);
    (*task)();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data)
{
    delete static_cast<MainLoop::Task*>(data);
}

// Posted tasks wait in one queue drained by a single idle source, so a burst
// of posts costs one source and one wake-up of the main context, and tasks
// from all threads run in the order they were posted. Tasks posted while a
// batch runs wait for a later turn.
struct PostedTasks {
    std::mutex mutex;
    std::vector<MainLoop::Task> tasks;
    bool scheduled = false;
};

PostedTasks& postedTasks()
{
    static PostedTasks* queue = new PostedTasks;
    return *queue;
}

gboolean runPostedTasks(gpointer)
{
    std::vector<MainLoop::Task> batch;
    {
        auto& queue = postedTasks();
        std::lock_guard lock(queue.mutex);
        batch.swap(queue.tasks);
        queue.scheduled = false;
    }
    for (auto& task : batch)
        task();
    return G_SOURCE_REMOVE;
}

} // namespace

void MainLoop::post(Task task)
{
    auto& queue = postedTasks();
    {
        std::lock_guard lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
        if (queue.scheduled)
            return;
        queue.scheduled = true;
    }
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runPostedTasks, nullptr, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}


void MainLoop::postDelayed(std::chrono::milliseconds delay, Task task)
{
    if (delay.count() <= 0) {
        post(std::move(task));
        return;
    }
    GSource* source = g_timeout_source_new(guint(delay.count()));
    g_source_set_callback(source, runTask, new Task(std::move(task)), deleteTask);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

bool MainLoop::isMainThread()
{
    return std::this_thread::get_id() == mainThreadId();
}

void MainLoop::markMainThread()
{
    mainThreadId() = std::this_thread::get_id();
}

bool MainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    std::atomic<bool> timedOut { false };
    guint timer = g_timeout_add(guint(timeout.count()), [](gpointer flag) -> gboolean {
        static_cast<std::atomic<bool>*>(flag)->store(true);
        return G_SOURCE_REMOVE;
    }, &timedOut);
    // A light tick re-checks conditions that other threads change without
    // touching the main context.
    guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && !timedOut)
        g_main_context_iteration(g_main_context_default(), TRUE);
    g_source_remove(tick);
    if (!timedOut)
        g_source_remove(timer);
    return done();
}

void MainLoop::drain()
{
    while (g_main_context_iteration(g_main_context_default(), FALSE)) { }
}

void MainLoop::run()
{
    GMainLoop* loop = g_main_loop_new(g_main_context_default(), FALSE);
    GMainLoop* outer = s_runningLoop;
    s_runningLoop = loop;
    g_main_loop_run(loop);
    s_runningLoop = outer;
    g_main_loop_unref(loop);
}

void MainLoop::quit()
{
    post([] {
        if (s_runningLoop)
            g_main_loop_quit(s_runningLoop);
    });
}

} // namespace platform
