#include <gtest/gtest.h>

#include "Platform/MainLoop.h"
#include "Platform/headless/HeadlessBackend.h"

int main(int argc, char** argv)
{
    // Tests run on the process's first thread, which is the main thread of
    // the host, on the headless backend.
    platform::MainLoop::markMainThread();
    platform::headless::install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
