/*
 * Tests UserDefaults, a key-value store saved as a JSON file. It covers typed setters and getters,
 * persistence across instances, recovery from unreadable files and logging of failed writes. It
 * also checks that standardUserDefaults derives its path from the main bundle's identifier and the
 * current container root, both of which are process-wide settings.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/AppContainer.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "support/TemporaryFolder.h"

using platform::UserDefaults;

TEST(UserDefaults, ValuesSurviveANewInstanceWithTheirTypes)
{
    TemporaryFolder folder;
    auto path = folder.path() + "/Library/Preferences/org.example.app.json";
    {
        // The block ends this instance, so reread has to load its values from the file.
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.setString("name", "Ada"));
        EXPECT_TRUE(defaults.setBool("enabled", true));
        EXPECT_TRUE(defaults.setNumber("count", 42.5));
        EXPECT_TRUE(defaults.setString("gone", "soon"));
        EXPECT_TRUE(defaults.removeObjectForKey("gone"));
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey("name"), "Ada");
    EXPECT_EQ(reread.boolForKey("enabled"), true);
    EXPECT_EQ(reread.numberForKey("count"), 42.5);
    // A removed key reads back as JSON null, as a key never set would.
    EXPECT_TRUE(reread.objectForKey("gone").is_null());
    // A value read as another type is absent, not converted.
    EXPECT_EQ(reread.numberForKey("name"), std::nullopt);
    EXPECT_EQ(reread.stringForKey("enabled"), std::nullopt);
    EXPECT_EQ(reread.boolForKey("missing"), std::nullopt);
}

TEST(UserDefaults, UnreadableFilesReadAsEmptyAndAreReplacedOnWrite)
{
    TemporaryFolder folder;
    // Text that is not JSON, a JSON array and an empty file all load as an empty store.
    for (const char* contents : { "not json", "[1, 2]", "" }) {
        auto path = folder.write("defaults.json", contents);
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.objectForKey("a").is_null()) << contents;
        EXPECT_TRUE(defaults.setBool("a", false));
        // A separate instance reads the file, which shows the unreadable content was replaced by
        // valid JSON.
        EXPECT_EQ(UserDefaults(path).boolForKey("a"), false) << contents;
    }
}

TEST(UserDefaults, AFailedWriteIsLoggedAndTheValueKept)
{
    TemporaryFolder folder;
    // A regular file named "blocker" sits where a folder is needed, so saving cannot create the
    // file's folder.
    folder.write("blocker", "a file where the folder should be");
    UserDefaults defaults(folder.path() + "/blocker/defaults.json");
    platform::LogCapture log;
    EXPECT_FALSE(defaults.setString("k", "v"));
    EXPECT_EQ(log.count("Failed to save the user defaults"), 1u);
    // The failed save returns false, yet the value stays readable in memory.
    EXPECT_EQ(defaults.stringForKey("k"), "v");
}

TEST(UserDefaults, StandardDefaultsLiveInTheCurrentContainer)
{
    TemporaryFolder bundle;
    TemporaryFolder container;
    // The bundle identifier in Info.plist becomes the file name under Library/Preferences.
    bundle.write("Info.plist", "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>org.example.app</string></dict></plist>");
    platform::Bundle::setMainBundlePath(bundle.path());
    platform::AppContainer::setCurrentRootPath(container.path());
    UserDefaults::standardUserDefaults().setNumber("launches", 3);
    EXPECT_EQ(UserDefaults::standardUserDefaults().filePath(), container.path() + "/Library/Preferences/org.example.app.json");
    EXPECT_EQ(UserDefaults(container.path() + "/Library/Preferences/org.example.app.json").numberForKey("launches"), 3);
    // Both settings are global, so they are reset for later tests.
    platform::AppContainer::setCurrentRootPath(std::nullopt);
    platform::Bundle::setMainBundlePath(".");
}
