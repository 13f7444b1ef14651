#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Platform/MainLoop.h"
#include "Platform/gtk/GtkBackend.h"

int main(int argc, char** argv)
{
    platform::MainLoop::markMainThread();
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check()) {
        std::fputs("No display: run under xvfb-run\n", stderr);
        return 1;
    }
    platform::gtk::install({ {}, true });
    // Every wait in the cases has its own limit; this catches anything that
    // still hangs (a nested loop WebKit never leaves) so CI does not.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(300));
        std::fputs("gtk_backend_tests: watchdog fired after 300 s; aborting\n", stderr);
        std::abort();
    }).detach();
    return RUN_ALL_TESTS();
}
