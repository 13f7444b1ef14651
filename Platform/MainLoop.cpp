#include "Platform/MainLoop.h"

#include <atomic>
#include <glib.h>
#include <thread>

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

} // namespace

void MainLoop::post(Task task)
{
    // An idle source at default priority keeps posting order and interleaves
    // fairly with input and timers.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runTask, new Task(std::move(task)), deleteTask);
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
    while (!done() && !timedOut)
        g_main_context_iteration(g_main_context_default(), TRUE);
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
