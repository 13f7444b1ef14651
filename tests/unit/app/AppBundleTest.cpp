/*
 * Tests locateBundle, which checks a candidate bundle folder, and defaultWindowSize, which chooses
 * the window shape from parsed orientations.
 */
#include <gtest/gtest.h>

#include "AMBViewController.h"
#include "AppBundle.h"
#include "WindowSize.h"
#include "support/TemporaryFolder.h"

TEST(AppBundle, LocateChecksTheFolderAndItsConfiguration)
{
    TemporaryFolder root;
    root.write("good/config.xml", "<widget/>");
    root.write("empty/www/index.html", "");
    root.write("file", "");
    // A folder holding config.xml passes with a normalized path, so a trailing slash or a ".."
    // step both give root/good. A folder without config.xml, a plain file and a missing path each
    // fail with a problem that names the reason.
    struct Case {
        std::string path;
        std::optional<std::string> problemPart;
    } cases[] = {
        { root.path() + "/good/", std::nullopt },
        { root.path() + "/good/../good", std::nullopt },
        { root.path() + "/empty", "no config.xml" },
        { root.path() + "/file", "not a folder" },
        { root.path() + "/missing", "not a folder" },
    };
    for (const auto& c : cases) {
        auto location = locateBundle(c.path);
        EXPECT_EQ(location.problem.has_value(), c.problemPart.has_value()) << c.path;
        if (c.problemPart)
            EXPECT_NE(location.problem->find(c.problemPart.value()), std::string::npos) << *location.problem;
        else
            EXPECT_EQ(location.absolutePath, root.path() + "/good");
    }
}

// The portrait size wins when no orientations are given or when any portrait entry is present,
// upside-down included. Only lists with landscape entries alone give the landscape size.
TEST(AppBundle, WindowShapeFollowsTheOrientations)
{
    struct Case {
        platform::Value orientations;
        platform::Size size;
    } cases[] = {
        { nullptr, kPortraitWindowSize },
        { { "UIInterfaceOrientationPortrait" }, kPortraitWindowSize },
        { { "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationPortraitUpsideDown" }, kPortraitWindowSize },
        { { "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight" }, kLandscapeWindowSize },
        { { "UIInterfaceOrientationLandscapeRight" }, kLandscapeWindowSize },
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultWindowSize(AMBViewController::parseInterfaceOrientations(c.orientations)), c.size) << c.orientations;
}
