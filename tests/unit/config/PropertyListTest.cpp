/*
 * Checks the XML property list reader and the Bundle type built on it. propertyListFromXML turns a
 * document into a platform::Value. On failure it returns an empty result and writes a message to
 * the optional error string. propertyListFromFile does the same for a path. Bundle::bundleWithPath
 * reads the folder's Info.plist once, keeps the dictionary and answers single-key lookups from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Bundle.h"
#include "Platform/Log.h"
#include "Platform/PropertyList.h"
#include "support/TemporaryFolder.h"

using platform::Value;

namespace {

// Wraps a body in the XML declaration, DOCTYPE and plist root, so cases list only the value.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

} // namespace

// Strings keep surrounding blanks while integers have them trimmed. Integers accept hex and span
// from the int64 minimum to the uint64 maximum. Data is Base64 with whitespace ignored, and dates
// stay as text. A repeated dict key keeps its later value, and the last case shows a document
// without a plist root is accepted too.
TEST(PropertyList, ReadsEveryKindOfValue)
{
    const struct {
        std::string document;
        Value expected;
    } cases[] = {
        { plist("<dict>\n  <key>CFBundleIdentifier</key>\n  <string>org.example.app</string>\n"
                "  <key>Nested</key><dict><key>List</key><array><integer>1</integer><true/><false/></array></dict>\n"
                "</dict>"),
            Value { { "CFBundleIdentifier", "org.example.app" },
                { "Nested", { { "List", { 1, true, false } } } } } },
        { plist("<string>  spaced &amp; kept  </string>"), "  spaced & kept  " },
        { plist("<string/>"), "" },
        { plist("<integer> -42 </integer>"), -42 },
        { plist("<integer>0x1F</integer>"), 31 },
        { plist("<integer>-9223372036854775808</integer>"), std::numeric_limits<std::int64_t>::min() },
        { plist("<integer>18446744073709551615</integer>"), std::numeric_limits<std::uint64_t>::max() },
        { plist("<real>1.5e3</real>"), 1500.0 },
        { plist("<real>+0.25</real>"), 0.25 },
        { plist("<data>\n\tZm9v\n\tYmFy\n</data>"), platform::makeData({ 'f', 'o', 'o', 'b', 'a', 'r' }) },
        { plist("<data></data>"), platform::makeData({}) },
        { plist("<date>2024-02-29T12:00:00Z</date>"), "2024-02-29T12:00:00Z" },
        { plist("<array/>"), Value::array() },
        { plist("<dict><key>a</key><string>1</string><key>a</key><string>2</string></dict>"), { { "a", "2" } } },
        { "<dict><key>bare</key><true/></dict>", { { "bare", true } } },
    };
    for (const auto& test : cases) {
        std::string error;
        auto value = platform::propertyListFromXML(test.document, &error);
        // ASSERT rather than EXPECT, because the next line dereferences the result.
        ASSERT_TRUE(value) << test.document << "\n" << error;
        EXPECT_EQ(*value, test.expected) << test.document;
    }
}

// The spellings -inf and nan are accepted; isinf and isnan are used because NaN never compares
// equal to anything.
TEST(PropertyList, ReadsSpecialReals)
{
    EXPECT_TRUE(std::isinf(platform::propertyListFromXML("<real>-inf</real>")->get<double>()));
    EXPECT_TRUE(std::isnan(platform::propertyListFromXML("<real>nan</real>")->get<double>()));
}

TEST(PropertyList, RefusesMalformedStructureWithTheLine)
{
    const struct {
        std::string document;
        const char* error;
    } cases[] = {
        { "<plist>\n<dict>\n<key>a</key>\n</dict></plist>", "line 4: key \"a\" has no value" },
        { "<dict><key>a</key><key>b</key></dict>", "key \"a\" has no value" },
        { "<dict><string>x</string></dict>", "<string> in a <dict> without a <key>" },
        { "<array><key>a</key></array>", "<key> outside a <dict>" },
        { "<key>a</key>", "<key> outside a <dict>" },
        { "<plist><string/><string/></plist>", "<plist> holds more than one value" },
        { "<plist>\n</plist>", "empty <plist>" },
        { "<array><plist/></array>", "<plist> inside <array>" },
        { "<string><b/></string>", "<b>" },
        { "<string><string/></string>", "<string> inside <string>" },
        { "<dict><key>a</key><unknown/></dict>", "unknown element <unknown>" },
        { "<array>loose</array>", "text inside <array>" },
        { "<true>yes</true>", "text inside <true>" },
        { "<integer></integer>", "invalid integer" },
        { "<integer>12abc</integer>", "invalid integer" },
        { "<integer>1.5</integer>", "invalid integer" },
        { "<integer>18446744073709551616</integer>", "invalid integer" },
        { "<integer>-9223372036854775809</integer>", "invalid integer" },
        { "<real>1,5</real>", "invalid real" },
        { "<real>1e999</real>", "invalid real" },
        { "<data>Zm9v!</data>", "invalid Base64" },
        { "<dict>\n<key>a</key>", "line 2, column 13: " },
        { "", "line 1, column 1: " },
    };
    for (const auto& test : cases) {
        std::string error;
        EXPECT_FALSE(platform::propertyListFromXML(test.document, &error)) << test.document;
        EXPECT_NE(error.find(test.error), std::string::npos) << test.document << "\ngot: " << error;
    }
}

// A hundred thousand unclosed arrays must be refused with a message about nesting depth.
TEST(PropertyList, RefusesHostileNesting)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    std::string error;
    EXPECT_FALSE(platform::propertyListFromXML(deep, &error));
    EXPECT_NE(error.find("nesting deeper"), std::string::npos) << error;
}

TEST(PropertyList, ReadsFilesAndNamesTheOneItCannotRead)
{
    TemporaryFolder folder;
    auto path = folder.write("Info.plist", plist("<dict><key>k</key><string>v</string></dict>"));
    // The error string is optional; this call passes none.
    EXPECT_EQ(platform::propertyListFromFile(path), (Value { { "k", "v" } }));

    std::string error;
    EXPECT_FALSE(platform::propertyListFromFile(folder.path() + "/missing.plist", &error));
    // The message names the full path that could not be read.
    EXPECT_EQ(error, "cannot read " + folder.path() + "/missing.plist");
}

// An absent Info.plist gives an empty dictionary silently. One that is not well-formed, or whose
// root is not a dictionary, also gives an empty dictionary but logs one "Could not read <path>: "
// line.
TEST(PropertyList, BundleReadsItsInfoDictionaryOnceAndLogsWhenUnreadable)
{
    const struct {
        const char* name;
        std::optional<std::string> contents;
        Value expected;
        size_t logLines;
    } cases[] = {
        { "readable", plist("<dict><key>CFBundleExecutable</key><string>ambrel</string></dict>"),
            { { "CFBundleExecutable", "ambrel" } }, 0 },
        { "absent", std::nullopt, Value::object(), 0 },
        { "not well-formed", "<plist><dict>", Value::object(), 1 },
        { "not a dictionary", plist("<array/>"), Value::object(), 1 },
    };
    for (const auto& test : cases) {
        TemporaryFolder folder;
        if (test.contents)
            folder.write("Info.plist", *test.contents);
        auto bundle = platform::Bundle::bundleWithPath(folder.path());
        ASSERT_TRUE(bundle);
        platform::LogCapture capture;
        EXPECT_EQ(bundle->infoDictionary(), test.expected) << test.name;
        // The same address from two calls shows the dictionary is kept. Since infoDictionary runs
        // three times under the capture, a log count of one shows the file is read once.
        EXPECT_EQ(&bundle->infoDictionary(), &bundle->infoDictionary()) << test.name;
        EXPECT_EQ(capture.count("Info.plist"), test.logLines) << test.name;
        if (test.logLines) {
            EXPECT_EQ(capture.count("Could not read " + folder.path() + "/Info.plist: "), 1u) << test.name;
        }
    }
}

TEST(PropertyList, BundleLooksUpOneInfoKey)
{
    TemporaryFolder folder;
    folder.write("Info.plist", plist("<dict><key>CFBundleShortVersionString</key><string>1.2</string></dict>"));
    auto bundle = platform::Bundle::bundleWithPath(folder.path());
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), "1.2");
    // A missing key answers a null Value.
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("Missing").is_null());
}
