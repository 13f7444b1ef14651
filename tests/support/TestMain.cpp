#include <gtest/gtest.h>

#include "Platform/MainLoop.h"

int main(int argc, char** argv)
{
    // Tests run on the process's first thread, which is the main thread of the host.
    platform::MainLoop::markMainThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
