/*
 * Tests parsing file-system URLs into a file system name and a full path, the text such a URL
 * rebuilds, the link between the two spellings of photo library URLs, and percent-encoding of URL
 * text. Only the ambfile scheme with a host of exactly "localhost", and the assets-library scheme,
 * are accepted. Scheme and host are compared case-sensitively.
 */
#include <gtest/gtest.h>

#include "AMBAssetLibraryFilesystem.h"
#include "AMBFilesystemURL.h"

namespace {

using Optional = std::optional<std::string>;

TEST(FilesystemURLTest, ParsesNameAndFullPath)
{
    // A nullopt name with an empty full path marks an accepted ambfile URL with no file system
    // segment. Nullopt for both means the text was rejected. In accepted URLs, escapes are
    // decoded, a trailing slash is dropped, and a query stays in the full path.
    struct Case {
        const char* text;
        Optional name;
        Optional fullPath;
    } cases[] = {
        { "ambfile://localhost/persistent/a%20b/c.txt", "persistent", "/a b/c.txt" },
        { "ambfile://localhost/persistent", "persistent", "" },
        { "ambfile://localhost/persistent/", "persistent", "" },
        { "ambfile://localhost/temporary/dir/", "temporary", "/dir" },
        { "ambfile://localhost/persistent/a.txt?x=1", "persistent", "/a.txt?x=1" },
        { "ambfile://localhost/", std::nullopt, "" },
        { "ambfile://localhost", std::nullopt, "" },
        { "ambfile://otherhost/persistent/a.txt", std::nullopt, std::nullopt },
        { "AMBFILE://localhost/persistent/a.txt", std::nullopt, std::nullopt },
        { "ambfile://LOCALHOST/persistent/a.txt", std::nullopt, std::nullopt },
        { "https://localhost/persistent/a.txt", std::nullopt, std::nullopt },
        { "assets-library://asset/asset.JPG?id=A1&ext=JPG", "assets-library", "/asset/asset.JPG?id=A1&ext=JPG" },
        { "ambfile://localhost/assets-library/asset/asset.JPG?id=A1&ext=JPG", "assets-library", "/asset/asset.JPG?id=A1&ext=JPG" },
        { "not a url", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        auto url = AMBFilesystemURL::fileSystemURLWithString(c.text);
        EXPECT_EQ(url.fileSystemName(), c.name) << c.text;
        EXPECT_EQ(url.fullPath(), c.fullPath) << c.text;
    }
}

TEST(FilesystemURLTest, AbsoluteURLRebuildsTheTextWithoutEscaping)
{
    auto url = AMBFilesystemURL::fileSystemURLWithString("ambfile://localhost/persistent/a%20b.txt");
    // absoluteURL rebuilds the text from the decoded parts, so "%20" comes back as a plain space.
    EXPECT_EQ(url.absoluteURL(), "ambfile://localhost/persistent/a b.txt");
}

TEST(FilesystemURLTest, PhotoLibraryURLsOfBothFormsMeet)
{
    // The nested ambfile form and the native assets-library form must both yield the same native
    // URL.
    auto local = AMBFilesystemURL::fileSystemURLWithString("ambfile://localhost/assets-library/asset/asset.PNG?id=X&ext=PNG");
    auto native = AMBFilesystemURL::fileSystemURLWithString("assets-library://asset/asset.PNG?id=X&ext=PNG");
    ASSERT_TRUE(AMBAssetLibraryFilesystem::assetLibraryURLForLocalURL(local));
    EXPECT_EQ(AMBAssetLibraryFilesystem::assetLibraryURLForLocalURL(local)->absoluteString(),
        "assets-library://asset/asset.PNG?id=X&ext=PNG");
    EXPECT_EQ(AMBAssetLibraryFilesystem::assetLibraryURLForLocalURL(native)->absoluteString(),
        "assets-library://asset/asset.PNG?id=X&ext=PNG");
}

TEST(FilesystemURLTest, EscapingLeavesURLPunctuationAndEscapesTheRest)
{
    // URL punctuation such as "?", "&", "+", ",", "$", ":" and "@" stays as it is. "%", quotes,
    // angle brackets and the other unsafe ASCII characters become %XX with upper-case hex.
    // Non-ASCII text is encoded byte by byte of its UTF-8. Since "%" itself is escaped, text that
    // is already escaped gets escaped again.
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        { "ambfile://localhost/persistent/a b.txt", "ambfile://localhost/persistent/a%20b.txt" },
        { "ambfile://localhost/persistent/x?a=1&b=2+3,$:@", "ambfile://localhost/persistent/x?a=1&b=2+3,$:@" },
        { "ambfile://localhost/persistent/100%\"<>^`{|}\\", "ambfile://localhost/persistent/100%25%22%3C%3E%5E%60%7B%7C%7D%5C" },
        { "ambfile://localhost/persistent/\xC3\xA9t\xC3\xA9", "ambfile://localhost/persistent/%C3%A9t%C3%A9" },
        // A "#" in a name must not cut the path into a fragment.
        { "ambfile://localhost/persistent/a#b", "ambfile://localhost/persistent/a%23b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AMBPercentEncodeURLText(c.text), c.escaped) << c.text;
}

} // namespace
