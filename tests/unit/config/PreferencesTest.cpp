/*
 * Checks how AMBSettings stores named settings and reads them back as booleans, floats or raw
 * values. Each test stores values with setAmbrelSetting and captures log output with
 * platform::LogCapture. It then reads under a differently cased name, so every check also covers
 * case-insensitive lookup.
 */
#include <gtest/gtest.h>

#include "AMBSettings.h"
#include "Platform/Log.h"

using platform::Value;

// Only TRUE, true, FALSE, 1, 0, the numbers 1, 0 and 1.0, and real booleans are understood.
// Anything else, such as "no", " true" or 2, returns whichever default was passed, which is why
// those rows differ between the two columns.
TEST(Preferences, BoolLookupsConvertOnRead)
{
    const struct {
        std::optional<Value> stored;
        bool withTrueDefault;
        bool withFalseDefault;
    } cases[] = {
        { "TRUE", true, true },
        { "true", true, true },
        { "FALSE", false, false },
        { "1", true, true },
        { "0", false, false },
        { "no", true, false },
        { "yes", true, false },
        { "", true, false },
        { " true", true, false },
        { Value(1), true, true },
        { Value(0), false, false },
        { Value(1.0), true, true },
        { Value(2), true, false },
        { Value(true), true, true },
        { Value(false), false, false },
        { Value::array(), true, false },
    };
    for (const auto& test : cases) {
        AMBSettings settings;
        // Stored under "Key" but read below as "key" and "KEY".
        settings.setAmbrelSetting(*test.stored, "Key");
        platform::LogCapture capture;
        EXPECT_EQ(settings.ambrelBoolSettingForKey("key", true), test.withTrueDefault) << *test.stored;
        EXPECT_EQ(settings.ambrelBoolSettingForKey("KEY", false), test.withFalseDefault) << *test.stored;
        // A present key never logs, even when its value is not understood and the default is
        // returned.
        EXPECT_TRUE(capture.lines().empty()) << *test.stored;
    }
}

// A missing key logs one line per call, quoting the name exactly as asked and the default in
// capitals.
TEST(Preferences, AbsentBoolLogsOncePerLookupWithTheNameAsAsked)
{
    AMBSettings settings;
    platform::LogCapture capture;
    EXPECT_TRUE(settings.ambrelBoolSettingForKey("AutoHideSplashScreen", true));
    EXPECT_FALSE(settings.ambrelBoolSettingForKey("AutoHideSplashScreen", false));
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {
        "The preference key \"AutoHideSplashScreen\" is not defined and will default to \"TRUE\"",
        "The preference key \"AutoHideSplashScreen\" is not defined and will default to \"FALSE\"",
    }));
}

// Strings are read up to the first non-number character after leading blanks, so "1500abc" gives
// 1500 and "abc" or "" give 0 rather than the default; only an absent key yields 42. The result is
// single precision, so "0.1" equals 0.1f widened to double.
TEST(Preferences, FloatLookupsReadTheLeadingNumberInSinglePrecision)
{
    const struct {
        std::optional<Value> stored;
        double expected;
    } cases[] = {
        { "1500abc", 1500 },
        { "abc", 0 },
        { "", 0 },
        { "  250", 250 },
        { "-2.5ms", -2.5 },
        { "+3", 3 },
        { "1e3", 1000 },
        { "0.1", double(0.1f) },
        { Value(0.1), double(0.1f) },
        { Value(true), 1 },
        { std::nullopt, 42 },
    };
    for (const auto& test : cases) {
        AMBSettings settings;
        if (test.stored)
            settings.setAmbrelSetting(*test.stored, "SplashScreenDelay");
        platform::LogCapture capture;
        EXPECT_EQ(settings.ambrelFloatSettingForKey("splashscreendelay", 42), test.expected)
            << test.stored.value_or("(absent)");
        // Unlike the boolean lookup, an absent float key logs nothing.
        EXPECT_TRUE(capture.lines().empty());
    }
}

TEST(Preferences, NamesIgnoreLetterCaseAndTheLaterValueWins)
{
    AMBSettings settings;
    settings.setAmbrelSetting("1", "FadeSplashScreenDuration");
    settings.setAmbrelSetting("2", "FADESPLASHSCREENDURATION");
    // Storage lowercases the name, so the second write replaces the first instead of adding an
    // entry.
    EXPECT_EQ(settings.dictionary(), (std::map<std::string, Value> { { "fadesplashscreenduration", "2" } }));
    for (const char* name : { "fadesplashscreenduration", "FadeSplashScreenDuration", "FADESPLASHSCREENDURATION" }) {
        ASSERT_NE(settings.ambrelSettingForKey(name), nullptr) << name;
        EXPECT_EQ(*settings.ambrelSettingForKey(name), "2") << name;
    }
    // ambrelSettingForKey returns a pointer, null for an unknown name.
    EXPECT_EQ(settings.ambrelSettingForKey("missing"), nullptr);
    // Direct reads need the lowercased name.
    EXPECT_EQ(settings.dictionary().count("FadeSplashScreenDuration"), 0u);
}
