/*
 * Tests how desktop entries are built for bundles: how `Exec` arguments are quoted, the full entry
 * text made from an `Info.plist`, and the fallbacks used when the plist is sparse. Each bundle
 * test writes an `Info.plist` into a `TemporaryFolder` and opens that folder as a
 * `platform::Bundle`. It then passes the bundle and a launcher path to `DesktopEntry::forBundle`
 * and checks `identifier`, `schemes`, `defaultPath()` and `text()`.
 */
#include <gtest/gtest.h>

#include "DesktopEntry.h"
#include "Platform/Bundle.h"
#include "support/TemporaryFolder.h"

namespace {

// Wraps a dictionary body in a minimal plist document. An empty body gives an empty dictionary,
// which the sparse-bundle test uses.
std::string infoPlist(const std::string& body)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

} // namespace

// A space or any of `$`, `"`, `` ` `` or `\` forces double quotes, and inside them those four
// characters get a backslash. A `%` is doubled whether or not the argument is quoted. An empty
// argument still becomes `""`, so it is not lost from the command line.
TEST(DesktopEntry, ExecArgumentsAreQuotedOnlyWhenNeeded)
{
    struct Case {
        std::string argument;
        std::string quoted;
    } cases[] = {
        { "/usr/bin/ambrel", "/usr/bin/ambrel" },
        { "/home/me/My Apps/hello", "\"/home/me/My Apps/hello\"" },
        { "/a/$HOME\"x\"`y`\\z", "\"/a/\\$HOME\\\"x\\\"\\`y\\`\\\\z\"" },
        { "/a/100%", "/a/100%%" },
        { "/a b/100%", "\"/a b/100%%\"" },
        { "", "\"\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(quoteExecArgument(c.argument), c.quoted) << c.argument;
}

TEST(DesktopEntry, TextFromABundle)
{
    TemporaryFolder root;
    // The URL types hold three dictionaries. The one without `CFBundleURLSchemes` adds nothing,
    // and the repeated `hello` is kept once, so `schemes` comes out in first-seen order: `hello`,
    // `hello-dev`, `oauth`.
    root.write("My Apps/hello/Info.plist", infoPlist(R"(
        <key>CFBundleIdentifier</key><string>org.example.hello</string>
        <key>CFBundleDisplayName</key><string>Hello World</string>
        <key>CFBundleURLTypes</key><array>
          <dict><key>CFBundleURLSchemes</key><array><string>hello</string><string>hello-dev</string></array></dict>
          <dict><key>CFBundleURLName</key><string>no schemes</string></dict>
          <dict><key>CFBundleURLSchemes</key><array><string>hello</string><string>oauth</string></array></dict>
        </array>)"));
    // The space in `My Apps` makes the bundle path in `Exec` need quoting.
    auto bundle = platform::Bundle::bundleWithPath(root.path() + "/My Apps/hello");
    auto entry = DesktopEntry::forBundle(*bundle, "/opt/ambrel/bin/ambrel");
    EXPECT_EQ(entry.identifier, "org.example.hello");
    EXPECT_EQ(entry.schemes, (std::vector<std::string> { "hello", "hello-dev", "oauth" }));
    // The file name comes from the bundle identifier.
    EXPECT_TRUE(entry.defaultPath().ends_with("/applications/org.example.hello.desktop")) << entry.defaultPath();
    // The quoted bundle path's own backslashes would be escaped once more in
    // the file; this path has none, so Exec reads as a shell would see it.
    EXPECT_EQ(entry.text(),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.5\n"
        "Name=Hello World\n"
        "Exec=/opt/ambrel/bin/ambrel run \""
            + root.path() + "/My Apps/hello\" --open-url %u\n"
                            "Terminal=false\n"
                            "StartupNotify=true\n"
                            "MimeType=x-scheme-handler/hello;x-scheme-handler/hello-dev;x-scheme-handler/oauth;\n");
}

// The cases cover the name fallbacks. With no display name, `CFBundleName` is used, and with
// neither name the identifier is used. A newline in the name is written as `\n` so the entry stays
// on one line. An identifier with invalid characters is replaced by `org.ambrel.App`, yet `Name`
// still shows the raw string. An empty dictionary falls back on both.
TEST(DesktopEntry, FallbacksForASparseBundle)
{
    struct Case {
        std::string plistBody;
        std::string identifier;
        std::string nameLine;
    } cases[] = {
        { "<key>CFBundleIdentifier</key><string>org.example.plain</string>", "org.example.plain", "Name=org.example.plain\n" },
        { "<key>CFBundleIdentifier</key><string>org.example.named</string><key>CFBundleName</key><string>Named\nTwo</string>",
            "org.example.named", "Name=Named\\nTwo\n" },
        { "<key>CFBundleIdentifier</key><string>not valid!</string>", "org.ambrel.App", "Name=not valid!\n" },
        { "", "org.ambrel.App", "Name=org.ambrel.App\n" },
    };
    for (const auto& c : cases) {
        TemporaryFolder root;
        root.write("Info.plist", infoPlist(c.plistBody));
        auto entry = DesktopEntry::forBundle(*platform::Bundle::bundleWithPath(root.path()), "/bin/ambrel");
        EXPECT_EQ(entry.identifier, c.identifier) << c.plistBody;
        auto text = entry.text();
        EXPECT_NE(text.find(c.nameLine), std::string::npos) << text;
        // None of the cases declares URL types, so no entry may carry a `MimeType` line.
        EXPECT_EQ(text.find("MimeType="), std::string::npos) << "no schemes, no MimeType line";
    }
}
