/*
 * Checks `AMBConfigParser`, the config-file locator, the file-parsing helper, and the fatal error
 * path. Bodies are wrapped in a `widget` document and fed to a `platform::XMLParser` whose
 * delegate is the config object, which collects plugin mappings, startup plugins, settings, the
 * start page and any parse error. The parser's error position is kept, and `throwIfParseFailed`
 * turns it into an `AMBConfigurationError`.
 */
#include <gtest/gtest.h>

#include <functional>

#include "AMBConfigParser.h"
#include "AMBConfigurationError.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"
#include "support/TemporaryFolder.h"

using Strings = std::vector<std::string>;
using Map = std::map<std::string, std::string>;

namespace {

AMBConfigParser parseConfig(const std::string& body)
{
    AMBConfigParser config;
    platform::XMLParser parser("<?xml version='1.0' encoding='utf-8'?>\n<widget id=\"org.example\">\n" + body
        + "\n</widget>");
    // The delegate must be set before `parse` so the callbacks fill `config`, which is then
    // returned with everything read.
    parser.setDelegate(&config);
    parser.parse();
    return config;
}

// Returns the configuration error's message, or `(no error)` when the body finishes; other
// exception types pass through.
std::string configErrorText(const std::function<void()>& body)
{
    try {
        body();
    } catch (const AMBConfigurationError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(ConfigParser, ReadsFeaturesAndStartupPlugins)
{
    const struct {
        const char* name;
        std::string body;
        Map plugins;
        Strings startup;
    } cases[] = {
        { "service name lowercased, class name kept",
            R"(<feature name="Device"><param name="ios-package" value="AMBDevice"/></feature>)",
            { { "device", "AMBDevice" } }, {} },
        { "param name in any case", R"(<feature name="File"><param name="IOS-Package" value="AMBFile"/></feature>)",
            { { "file", "AMBFile" } }, {} },
        { "onload value must be exactly true",
            R"(<feature name="A"><param name="onload" value="True"/></feature>)"
            R"(<feature name="B"><param name="OnLoad" value="true"/></feature>)",
            {}, { "b" } },
        { "onload attribute in any case, on any param",
            R"(<feature name="Nav"><param name="ios-package" value="AMBNav" onload="True"/></feature>)",
            { { "nav", "AMBNav" } }, { "nav" } },
        { "a name can start twice, in document order",
            R"(<feature name="Z"><param name="onload" value="true"/></feature>)"
            R"(<feature name="Y"><param name="x" onload="true"/></feature>)"
            R"(<feature name="z"><param name="y" onload="TRUE"/></feature>)",
            {}, { "z", "y", "z" } },
        { "param outside a feature is ignored",
            R"(<param name="ios-package" value="Stray" onload="true"/>)"
            R"(<feature name="F"></feature><param name="ios-package" value="Late"/>)",
            {}, {} },
        { "feature without a name reads no params",
            R"(<feature><param name="ios-package" value="X" onload="true"/></feature>)", {}, {} },
        { "ios-package without value maps nothing",
            R"(<feature name="F"><param name="ios-package"/></feature>)", {}, {} },
        { "element names are case-sensitive",
            R"(<Feature name="F"><param name="ios-package" value="X"/></Feature>)", {}, {} },
    };
    for (const auto& test : cases) {
        AMBConfigParser config = parseConfig(test.body);
        EXPECT_FALSE(config.parseError()) << test.name;
        EXPECT_EQ(config.pluginsDict(), test.plugins) << test.name;
        EXPECT_EQ(config.startupPluginNames(), test.startup) << test.name;
    }
}

TEST(ConfigParser, ReadsPreferencesAndStartPage)
{
    const struct {
        const char* name;
        std::string body;
        Map settings;
        std::optional<std::string> startPage;
    } cases[] = {
        { "names lowercased, values as written",
            R"(<preference name="AutoHideSplashScreen" value="FALSE"/><preference name="x" value=" Mixed "/>)",
            { { "autohidesplashscreen", "FALSE" }, { "x", " Mixed " } }, std::nullopt },
        { "the later preference wins in any letter case",
            R"(<preference name="Fade" value="1"/><preference name="FADE" value="2"/>)", { { "fade", "2" } },
            std::nullopt },
        { "preference without a name or value is skipped",
            R"(<preference value="orphan"/><preference name="novalue"/><preference name="ok" value=""/>)",
            { { "ok", "" } }, std::nullopt },
        { "the last content wins", R"(<content src="index.html"/><content src="start.html"/>)", {}, "start.html" },
        { "a content without src clears the start page", R"(<content src="index.html"/><content/>)", {},
            std::nullopt },
    };
    for (const auto& test : cases) {
        AMBConfigParser config = parseConfig(test.body);
        Map settings;
        for (const auto& [key, value] : config.settings().dictionary())
            settings[key] = value.get<std::string>();
        EXPECT_EQ(settings, test.settings) << test.name;
        EXPECT_EQ(config.startPage(), test.startPage) << test.name;
    }
}

TEST(ConfigParser, MalformedFileIsAFatalErrorWithLineAndColumn)
{
    AMBConfigParser config = parseConfig("<preference name=\"a\" value=\"1\">\n  <feature name=\"x\">\n</widget>");
    ASSERT_TRUE(config.parseError());
    EXPECT_EQ(config.parseError()->line, 5);
    EXPECT_EQ(config.parseError()->column, 3);
    EXPECT_EQ(configErrorText([&] { config.throwIfParseFailed(); }), "config.xml parse error line 5 col 3");
    // What was read before the error stays read.
    EXPECT_EQ(config.settings().dictionary().size(), 1u);

    // An empty body parses cleanly, so nothing is thrown.
    EXPECT_EQ(configErrorText([] { parseConfig("").throwIfParseFailed(); }), "(no error)");
}

TEST(ConfigParser, LocatesTheConfigFile)
{
    TemporaryFolder folder;
    std::string config = folder.write("bundle/config.xml", "<widget/>");
    std::string other = folder.write("bundle/sub/other.xml", "<widget/>");
    folder.write("outside.xml", "<widget/>");
    auto bundle = platform::Bundle::bundleWithPath(folder.path() + "/bundle");
    ASSERT_TRUE(bundle);

    // A relative name is looked up in the bundle, and an absolute path is used as is. A missing
    // relative name and one that leaves the bundle with `..` give the same not-found text. A
    // missing absolute path gives the does-not-exist text.
    const struct {
        std::optional<std::string> configFile;
        std::string expected; // a path, or the exact error text
    } cases[] = {
        { std::nullopt, config },
        { "sub/other.xml", other },
        { other, other },
        { "missing.xml", "ERROR: missing.xml not found in the main bundle!" },
        { "../outside.xml", "ERROR: ../outside.xml not found in the main bundle!" },
        { folder.path() + "/nowhere.xml",
            "ERROR: " + folder.path()
                + "/nowhere.xml does not exist. Please run ambrel-ios/bin/ambrel_plist_to_config_xml path/to/project." },
    };
    for (const auto& test : cases) {
        std::string result;
        std::string error = configErrorText([&] { result = AMBConfigFilePath(test.configFile, *bundle); });
        // An empty result means the call threw, so the error text is compared instead.
        EXPECT_EQ(result.empty() ? error : result, test.expected) << test.configFile.value_or("(none)");
    }
}

// The helper returns the parser with its delegate cleared after parsing. A missing file gives no
// parser, logs one line and leaves the config empty.
TEST(ConfigParser, ParsesAFileWithAnyDelegate)
{
    TemporaryFolder folder;
    std::string path = folder.write("config.xml",
        R"(<widget><feature name="File"><param name="ios-package" value="AMBFile"/></feature></widget>)");
    AMBConfigParser config;
    platform::LogCapture capture;
    auto parser = AMBParseSettingsWithParser(path, config);
    ASSERT_TRUE(parser);
    EXPECT_FALSE(parser->lastError());
    EXPECT_EQ(parser->delegate(), nullptr);
    EXPECT_EQ(config.pluginsDict(), (Map { { "file", "AMBFile" } }));

    AMBConfigParser untouched;
    EXPECT_FALSE(AMBParseSettingsWithParser(folder.path() + "/missing.xml", untouched));
    EXPECT_EQ(capture.lines(), Strings { "Failed to initialize XML parser." });
    EXPECT_TRUE(untouched.pluginsDict().empty());
}

// The message must go to the error output followed by a single newline, and the process must exit
// with code 1; the anchored pattern allows nothing else.
TEST(ConfigParserDeathTest, FatalConfigurationErrorLogsAndExits)
{
    EXPECT_EXIT(AMBFatalConfigurationError("ERROR: config.xml not found in the main bundle!"),
        testing::ExitedWithCode(1), "^ERROR: config.xml not found in the main bundle!\n$");
}
