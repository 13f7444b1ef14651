/*
 * Tests the photo library that maps image files under the fixture's pictures folder to
 * assets-library URLs and serves them through the file plugin. SetUp writes a binary photo, a PNG
 * in a subfolder, a text note and a photo in a hidden folder. The helpers turn a relative path
 * into a URL string and run an asynchronous lookup to completion on the main loop. The tests cover
 * URL shape and stability, lookup by scanning, plugin reads and metadata, and the replies for
 * missing assets and refused changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Base64.h"
#include "Platform/MainLoop.h"
#include "Platform/PhotoLibrary.h"
#include "unit/file/FilePluginFixture.h"

using platform::PhotoLibrary;
using platform::Value;
namespace fs = std::filesystem;

namespace {

/// The pictures folder of the fixture: two photos, a note and a hidden photo.
class PhotoLibraryTest : public FilePluginFixture {
protected:
    void SetUp() override
    {
        FilePluginFixture::SetUp();
        // Each byte equals its index modulo 256, so the 300 bytes run 0x00 to 0xFF and then 0x00
        // to 0x2B, and the value at any offset is known.
        for (int i = 0; i < 300; ++i)
            photo += char(i & 0xFF);
        writeFile(picturesPath() + "/beach.jpg", photo);
        writeFile(picturesPath() + "/2024/snow.PNG", "png bytes");
        writeFile(picturesPath() + "/notes.txt", "not a photo");
        writeFile(picturesPath() + "/.thumbnails/t.jpg", "hidden");
    }

    std::string assetURL(const std::string& relativePath)
    {
        // Gives an empty string when no URL comes back, as for notes.txt.
        auto url = PhotoLibrary::shared()->assetURLForFile(picturesPath() + "/" + relativePath);
        return url ? url->absoluteString() : "";
    }

    /// Asks the library and waits for its answer.
    std::optional<PhotoLibrary::Asset> lookUp(const std::string& url)
    {
        // Either callback sets answered, so the wait ends on success or on error; after an error,
        // asset stays empty.
        bool answered = false;
        std::optional<PhotoLibrary::Asset> asset;
        PhotoLibrary::shared()->assetForURL(*platform::URL::parse(url),
            [&](std::optional<PhotoLibrary::Asset> found) {
                // found is copied into the block because the block runs later, on the main loop
                // that runUntil spins for up to five seconds.
                platform::MainLoop::post([&, found] {
                    asset = found;
                    answered = true;
                });
            },
            [&](const platform::Error&) { platform::MainLoop::post([&] { answered = true; }); });
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return answered; }, std::chrono::seconds(5)));
        return asset;
    }

    std::string photo;
};

TEST_F(PhotoLibraryTest, AssetsHaveStableURLs)
{
    std::string beach = assetURL("beach.jpg");
    // The identifier is uppercase hex in 8-4-4-4-12 groups, and the extension is uppercased:
    // beach.jpg gives asset.JPG and ext=JPG.
    EXPECT_TRUE(std::regex_match(beach, std::regex(R"(assets-library://asset/asset\.JPG\?id=[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}&ext=JPG)")))
        << beach;
    EXPECT_EQ(PhotoLibrary(picturesPath()).assetURLForFile(picturesPath() + "/beach.jpg")->absoluteString(), beach)
        << "the same file has the same URL in another run";
    EXPECT_NE(assetURL("2024/snow.PNG"), beach);
    EXPECT_TRUE(assetURL("2024/snow.PNG").ends_with("&ext=PNG"));
    EXPECT_EQ(assetURL("notes.txt"), "") << "only photos and videos are assets";
    EXPECT_EQ(PhotoLibrary::shared()->assetURLForFile("/etc/hostname"), std::nullopt);
}

TEST_F(PhotoLibraryTest, LooksAssetsUpByIdentifierAfterAScan)
{
    std::string beach = PhotoLibrary(picturesPath()).assetURLForFile(picturesPath() + "/beach.jpg")->absoluteString();
    auto asset = lookUp(beach); // the shared library has never seen it: found by scanning
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->fileName, "beach.jpg");
    EXPECT_EQ(asset->size, 300u);
    EXPECT_FALSE(lookUp("assets-library://asset/asset.JPG?id=00000000-0000-0000-0000-000000000000&ext=JPG"));
    EXPECT_FALSE(lookUp("assets-library://asset/asset.JPG"));
    // A separate instance still gives the hidden file a URL; only the lookup skips it.
    std::string hidden = PhotoLibrary(picturesPath()).assetURLForFile(picturesPath() + "/.thumbnails/t.jpg")->absoluteString();
    EXPECT_FALSE(lookUp(hidden)) << "hidden files are not scanned";
}

TEST_F(PhotoLibraryTest, ReadsAndDescribesAssetsThroughThePlugin)
{
    std::string beach = assetURL("beach.jpg");
    auto entry = call("resolveLocalFileSystemURI", Value::array({ beach }));
    ASSERT_EQ(entry.status, 1);
    EXPECT_EQ(entry.message["filesystemName"], "assets-library");
    EXPECT_EQ(entry.message["name"], beach.substr(beach.find("asset.JPG"))) << "the name keeps the query";
    EXPECT_EQ(entry.message["nativeURL"], beach);

    auto head = call("readAsArrayBuffer", Value::array({ beach, 0, 100 }));
    ASSERT_EQ(head.status, 1);
    // Offsets 0 to 100 give the first 100 bytes, 0x00 to 0x63.
    EXPECT_EQ(head.message["data"], platform::base64Encode(platform::Bytes(photo.begin(), photo.begin() + 100)));

    // Dropping "assets-library:/" leaves "/asset/asset.JPG?id=…&ext=JPG". That is appended to the
    // ambfile root of the assets-library file system, giving a second URL for the same asset.
    std::string local = "ambfile://localhost/assets-library" + beach.substr(std::string("assets-library:/").size());
    // The end offset is exclusive: 200 to 202 reads bytes 200 and 201, which the reply gives as
    // two-byte UTF-8 characters.
    auto middle = call("readAsBinaryString", Value::array({ local, 200, 202 }));
    EXPECT_EQ(middle.message, "\xC3\x88\xC3\x89") << "bytes 0xC8 and 0xC9 as U+00C8 and U+00C9";

    auto metadata = call("getFileMetadata", Value::array({ beach }));
    ASSERT_EQ(metadata.status, 1);
    EXPECT_EQ(metadata.message["size"], 300);
    EXPECT_EQ(metadata.message["name"], "beach.jpg");
    EXPECT_EQ(metadata.message["type"], "image/jpeg");
    // The URL without "assets-library:/", starting at "/asset/" and keeping the query.
    EXPECT_EQ(metadata.message["fullPath"], beach.substr(std::string("assets-library:/").size()));

    // Copies out of the library into the persistent file system, which the check below finds under
    // documentsPath; the photo itself stays.
    auto copied = call("copyTo", Value::array({ beach, "ambfile://localhost/persistent/", "beach copy.jpg" }));
    ASSERT_EQ(copied.status, 1) << copied.message.dump();
    EXPECT_EQ(readFile(documentsPath() + "/beach copy.jpg"), photo);
    EXPECT_TRUE(fs::exists(picturesPath() + "/beach.jpg"));
}

TEST_F(PhotoLibraryTest, MissingAssetsAreNotFoundAndChangesAreRefused)
{
    std::string missing = "assets-library://asset/asset.JPG?id=00000000-0000-0000-0000-000000000000&ext=JPG";
    EXPECT_EQ(call("resolveLocalFileSystemURI", Value::array({ missing })).status, 1) << "no existence check";
    // Each row gives an action, its arguments and the exact status and message expected; the last
    // row copies into the assets-library file system rather than reading from it.
    struct Case {
        const char* action;
        Value arguments;
        int status;
        Value message;
    } cases[] = {
        { "readAsText", Value::array({ missing, "UTF-8", 0, -1 }), 6, 1 },
        { "getFileMetadata", Value::array({ missing }), 6, 1 },
        { "getFile", Value::array({ missing, "x", nullptr }), 5, "getFile not supported for assets-library URLs." },
        { "readEntries", Value::array({ missing }), 5, "readEntries not supported for assets-library URLs." },
        { "removeRecursively", Value::array({ missing }), 5, "removeRecursively not supported for assets-library URLs." },
        { "remove", Value::array({ missing }), 6, 9 },
        { "truncate", Value::array({ missing, 0 }), 6, 6 },
        { "write", Value::array({ missing, "x", 0 }), 6, 6 },
        { "getParent", Value::array({ missing }), 6, 4 },
        { "setMetadata", Value::array({ missing, Value { { "com.apple.MobileBackup", 1 } } }), 9, nullptr },
        { "copyTo", Value::array({ "ambfile://localhost/bundle/", "ambfile://localhost/assets-library/", "x" }), 6, 9 },
    };
    for (const auto& c : cases) {
        auto reply = call(c.action, c.arguments);
        EXPECT_EQ(reply.status, c.status) << c.action;
        EXPECT_EQ(reply.message, c.message) << c.action;
    }
}

TEST_F(PhotoLibraryTest, AnUnreadableAssetIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    std::string beach = assetURL("beach.jpg");
    ::chmod((picturesPath() + "/beach.jpg").c_str(), 0);
    // With mode 0 the file cannot be opened, so the read is refused although the asset URL is
    // valid.
    auto reply = call("readAsDataURL", Value::array({ beach, 0, -1 }));
    EXPECT_EQ(reply.status, 6);
    EXPECT_EQ(reply.message, 2);
}

} // namespace
