/*
 * Tests AMBLocalFilesystem directly, rooted in a temporary folder that holds f.txt ("0123456789")
 * and an empty folder d. It covers resolving entries by flags, mapping between native and full
 * paths, entries, removal, ranged reads, writes and truncation, metadata, the backup attribute,
 * parents, listings and MIME lookup. Most methods answer an AMBPluginResult whose status and
 * message are inspected. readFileAtURL and getFileMetadataForURL answer through callbacks instead,
 * which read() and the keep lambda turn back into values. A failure carries a numeric code as its
 * message, which expectIOError checks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AMBFileError.h"
#include "AMBLocalFilesystem.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"
#include "unit/file/FilePluginFixture.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

class LocalFilesystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        // gtest builds a new fixture for every test, so each test gets its own folder and file
        // system.
        fileSystem = std::make_shared<AMBLocalFilesystem>("persistent", root());
        FilePluginFixture::writeFile(root() + "/f.txt", "0123456789");
        fs::create_directories(root() + "/d");
    }

    std::string root() const { return folder.path() + "/root"; }
    static AMBFilesystemURL url(const std::string& fullPath)
    {
        return AMBFilesystemURL::fileSystemURLWithString("ambfile://localhost/persistent" + fullPath);
    }

    /// The bytes of a read as text, or the error code.
    std::variant<std::string, int> read(const std::string& fullPath, std::int64_t start, std::int64_t end,
        std::string* mimeType = nullptr)
    {
        // -1 remains only if the callback never runs, so a missing answer shows up as an
        // unexpected code.
        std::variant<std::string, int> answer = -1;
        fileSystem->readFileAtURL(url(fullPath), start, end,
            [&](std::optional<platform::Bytes> data, std::optional<std::string> type, int code) {
                // Bytes are answered when present, otherwise the error code. The MIME type is
                // taken only when asked for, as "" when the callback gives none.
                if (data)
                    answer = std::string(data->begin(), data->end());
                else
                    answer = code;
                if (mimeType)
                    *mimeType = type.value_or("");
            });
        return answer;
    }

    TemporaryFolder folder;
    std::shared_ptr<AMBLocalFilesystem> fileSystem;
};

// Refusals report IO_EXCEPTION with the bare code as the whole message.
void expectIOError(const std::shared_ptr<AMBPluginResult>& result, int code, const std::string& what)
{
    EXPECT_EQ(result->status(), AMBCommandStatus_IO_EXCEPTION) << what;
    EXPECT_EQ(result->message(), Value(code)) << what;
}

TEST_F(LocalFilesystemTest, GetFileAnswersByFlagsAndWhatExists)
{
    // A null Value stands for a call with no options.
    const Value none;
    // A name with ":" being created gives code 5. Asking for a file where a directory exists, or
    // for a directory where a file exists without create, gives 11. A missing item without create
    // gives 1. create with exclusive on an existing item gives 12. create under a missing parent
    // gives 3. ".." is resolved and clamped at the root. The numeric flag 1 counts as true.
    struct Case {
        const char* base;
        const char* path;
        Value options;
        int code; // 0: OK
        bool isDirectory;
        const char* fullPath;
    } cases[] = {
        { "/", "f.txt", none, 0, false, "/f.txt" },
        { "/", "a:b", Value { { "create", true } }, 5, false, "" },
        { "/", "f.txt", Value { { "getDir", 1 } }, 11, false, "" },
        { "/", "d", Value::object(), 11, false, "" },
        { "/", "d", Value { { "getDir", true } }, 0, true, "/d/" },
        // An existing file asked for as a directory with create: the entry says directory.
        { "/", "f.txt", Value { { "getDir", true }, { "create", true } }, 0, true, "/f.txt/" },
        { "/", "missing", none, 1, false, "" },
        { "/", "f.txt", Value { { "create", 1 }, { "exclusive", 1 } }, 12, false, "" },
        { "/", "d", Value { { "create", true }, { "exclusive", true }, { "getDir", true } }, 12, false, "" },
        { "/", "nope/x.txt", Value { { "create", true } }, 3, false, "" },
        { "/", "a/b/../../f.txt", none, 0, false, "/f.txt" },
        { "/", "../../f.txt", none, 0, false, "/f.txt" },
        // A leading "/" does not make the path absolute.
        { "/d/", "/f.txt", none, 1, false, "" },
        // Flags that are not numbers count as false.
        { "/", "f.txt", Value { { "getDir", "yes" } }, 0, false, "/f.txt" },
    };
    for (const auto& c : cases) {
        // The path is resolved against the base URL, even when it starts with "/".
        auto result = fileSystem->getFileForURL(url(c.base), c.path, c.options);
        std::string what = std::string(c.base) + " " + c.path + " " + c.options.dump();
        if (c.code != 0) {
            expectIOError(result, c.code, what);
            continue;
        }
        ASSERT_EQ(result->status(), AMBCommandStatus_OK) << what << " " << result->message().dump();
        EXPECT_EQ(result->message()["isDirectory"], c.isDirectory) << what;
        EXPECT_EQ(result->message()["fullPath"], c.fullPath) << what;
    }
}

TEST_F(LocalFilesystemTest, GetFileCreatesFilesAndDirectories)
{
    auto file = fileSystem->getFileForURL(url("/d"), "new.txt", Value { { "create", true } });
    ASSERT_EQ(file->status(), AMBCommandStatus_OK);
    EXPECT_TRUE(fs::is_regular_file(root() + "/d/new.txt"));
    EXPECT_EQ(file->message(), (Value {
        { "isFile", true }, { "isDirectory", false }, { "fullPath", "/d/new.txt" }, { "name", "new.txt" },
        { "filesystemName", "persistent" }, { "nativeURL", "file://" + root() + "/d/new.txt" } }));

    // The full path keeps the raw space, while nativeURL percent-encodes it and ends in a slash
    // for a directory.
    auto directory = fileSystem->getFileForURL(url("/"), "sub dir", Value { { "create", true }, { "getDir", true } });
    ASSERT_EQ(directory->status(), AMBCommandStatus_OK);
    EXPECT_TRUE(fs::is_directory(root() + "/sub dir"));
    EXPECT_EQ(directory->message()["fullPath"], "/sub dir/");
    EXPECT_EQ(directory->message()["nativeURL"], "file://" + root() + "/sub%20dir/");

    platform::LogCapture log;
    // A failed directory creation is logged exactly once and reported as code 3.
    expectIOError(fileSystem->getFileForURL(url("/"), "no/dir", Value { { "create", true }, { "getDir", true } }), 3, "missing parent");
    EXPECT_EQ(log.count("error creating directory: "), 1u);
}

TEST_F(LocalFilesystemTest, NativePathsAndFullPathsMapBothWays)
{
    // An empty full path maps to the root itself. A trailing slash is dropped and a query is
    // removed before joining.
    EXPECT_EQ(fileSystem->filesystemPathForFullPath(""), root());
    EXPECT_EQ(fileSystem->filesystemPathForFullPath("/a/b/"), root() + "/a/b");
    EXPECT_EQ(fileSystem->filesystemPathForFullPath("/a.txt?x=1"), root() + "/a.txt");
    EXPECT_EQ(fileSystem->fullPathForFileSystemPath(root() + "/a/b"), "/a/b");
    // The root maps back to an empty full path, not "/".
    EXPECT_EQ(fileSystem->fullPathForFileSystemPath(root()), "");
    // Only whole components: a sibling folder whose name starts like the root is outside it.
    EXPECT_EQ(fileSystem->fullPathForFileSystemPath(root() + "-old/a"), std::nullopt);
    // The decoded full path keeps the space and "#" unchanged.
    EXPECT_EQ(fileSystem->URLforFilesystemPath(root() + "/a b#1.txt")->fullPath(), "/a b#1.txt");

    // With root "/", a full path equals the native path, and an empty full path gives "/".
    AMBLocalFilesystem rootFileSystem("root", "/");
    EXPECT_EQ(rootFileSystem.filesystemPathForFullPath("/etc/hostname"), "/etc/hostname");
    EXPECT_EQ(rootFileSystem.filesystemPathForFullPath(""), "/");
    EXPECT_EQ(rootFileSystem.fullPathForFileSystemPath("/etc/hostname"), "/etc/hostname");
}

TEST_F(LocalFilesystemTest, EntriesOfDirectoriesEndInASlash)
{
    // Directory entries end fullPath and nativeURL with a slash but not name. A query is dropped
    // from the name, and an empty path as a directory becomes "/".
    auto entry = fileSystem->makeEntryForPath("/d", true);
    EXPECT_EQ(entry["fullPath"], "/d/");
    EXPECT_EQ(entry["name"], "d");
    EXPECT_EQ(entry["nativeURL"], "file://" + root() + "/d/");
    EXPECT_EQ(fileSystem->makeEntryForPath("/f.txt?v=2", false)["name"], "f.txt");
    EXPECT_EQ(fileSystem->makeEntryForPath("", true)["fullPath"], "/");

    // entryForLocalURI reports a missing item with code 1, and a directory's entry says
    // isDirectory.
    expectIOError(fileSystem->entryForLocalURI(url("/missing")), 1, "missing");
    EXPECT_EQ(fileSystem->entryForLocalURI(url("/d"))->message()["isDirectory"], true);
}

TEST_F(LocalFilesystemTest, RemoveRefusesNonEmptyDirectoriesAndMissingItems)
{
    fs::create_directories(root() + "/empty");
    fs::create_directories(root() + "/full/x");
    // removeFileAtURL removes a file or an empty directory. A non-empty directory gives code 9 and
    // is left intact, and a missing item gives 1.
    EXPECT_EQ(fileSystem->removeFileAtURL(url("/empty"))->status(), AMBCommandStatus_OK);
    EXPECT_FALSE(fs::exists(root() + "/empty"));
    EXPECT_EQ(fileSystem->removeFileAtURL(url("/f.txt"))->status(), AMBCommandStatus_OK);
    EXPECT_FALSE(fs::exists(root() + "/f.txt"));
    expectIOError(fileSystem->removeFileAtURL(url("/full")), 9, "non-empty");
    EXPECT_TRUE(fs::exists(root() + "/full/x"));
    expectIOError(fileSystem->removeFileAtURL(url("/missing")), 1, "missing");

    // The recursive form deletes the whole tree. A second call on the now missing path gives code
    // 1 and logs exactly one line naming the native path.
    EXPECT_EQ(fileSystem->recursiveRemoveFileAtURL(url("/full"))->status(), AMBCommandStatus_OK);
    EXPECT_FALSE(fs::exists(root() + "/full"));
    platform::LogCapture log;
    expectIOError(fileSystem->recursiveRemoveFileAtURL(url("/full")), 1, "gone");
    EXPECT_EQ(log.count("error removing filesystem entry at " + root() + "/full: "), 1u);
}

TEST_F(LocalFilesystemTest, ReadsTheRangeAsked)
{
    // The end is exclusive, so (2, 5) gives "234", and -1 means up to the end of the file. Empty
    // or reversed ranges, and starts past the end, give no bytes. A negative start reads from 0,
    // but the length is still end minus the given start, so (-3, 4) gives 7 bytes. INT64_MIN as
    // the start still gives the whole file.
    struct Case {
        std::int64_t start;
        std::int64_t end;
        const char* bytes;
    } cases[] = {
        { 2, 5, "234" },
        { 2, -1, "23456789" },
        { 0, 100, "0123456789" },
        { 0, 0, "" },
        { 5, 2, "" },
        { 12, -1, "" },
        // The length counts from the start as given.
        { -3, 4, "0123456" },
        { INT64_MIN, 4, "0123456789" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(read("/f.txt", c.start, c.end), (std::variant<std::string, int>(c.bytes))) << c.start << ".." << c.end;

    // A missing file and a directory both answer code 1 instead of bytes.
    EXPECT_EQ(read("/missing.txt", 0, -1), (std::variant<std::string, int>(1)));
    EXPECT_EQ(read("/d", 0, -1), (std::variant<std::string, int>(1))) << "a directory has no bytes";

    std::string mimeType;
    read("/f.txt", 0, -1, &mimeType);
    EXPECT_EQ(mimeType, "text/plain");
    FilePluginFixture::writeFile(root() + "/noext", "x");
    read("/noext", 0, -1, &mimeType);
    EXPECT_EQ(mimeType, "*/*");
}

TEST_F(LocalFilesystemTest, WritesAppendOrReplaceAndTruncateCuts)
{
    // An empty append succeeds with message 0, given as a double, and creates no file.
    auto empty = fileSystem->writeToFileAtURL(url("/new.txt"), {}, true);
    EXPECT_EQ(empty->status(), AMBCommandStatus_OK);
    EXPECT_EQ(empty->message(), Value(0.0));
    EXPECT_FALSE(fs::exists(root() + "/new.txt")) << "an empty write touches nothing";

    std::string abc = "abc";
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size());
    // With append the bytes go after the old content; without it they replace the whole file.
    // Either way the message is the count of bytes written.
    EXPECT_EQ(fileSystem->writeToFileAtURL(url("/f.txt"), bytes, true)->message(), Value(3));
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/f.txt"), "0123456789abc");
    EXPECT_EQ(fileSystem->writeToFileAtURL(url("/f.txt"), bytes, false)->message(), Value(3));
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/f.txt"), "abc");
    // Writing to a directory answers ERROR, not IO_EXCEPTION, with code 9.
    auto intoDirectory = fileSystem->writeToFileAtURL(url("/d"), bytes, true);
    EXPECT_EQ(intoDirectory->status(), AMBCommandStatus_ERROR);
    EXPECT_EQ(intoDirectory->message(), Value(9));

    // The message is the new size. Shrinking cuts the content, and growing pads with zero bytes,
    // as "a" followed by three NULs shows.
    EXPECT_EQ(fileSystem->truncateFileAtURL(url("/f.txt"), 1)->message(), Value(1));
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/f.txt"), "a");
    EXPECT_EQ(fileSystem->truncateFileAtURL(url("/f.txt"), 4)->message(), Value(4));
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/f.txt"), std::string("a\0\0\0", 4));
    auto missing = fileSystem->truncateFileAtURL(url("/missing"), 3);
    // Truncating a missing file answers OK with 0 and creates nothing.
    EXPECT_EQ(missing->status(), AMBCommandStatus_OK);
    EXPECT_EQ(missing->message(), Value(0));
    EXPECT_FALSE(fs::exists(root() + "/missing"));
}

TEST_F(LocalFilesystemTest, MetadataDescribesFilesAndDirectories)
{
    std::shared_ptr<AMBPluginResult> result;
    auto keep = [&](std::shared_ptr<AMBPluginResult> r) { result = std::move(r); };

    // The full path keeps the query while the name drops it. lastModifiedDate is in milliseconds
    // since the Unix epoch and is compared within 1 ms.
    fileSystem->getFileMetadataForURL(url("/f.txt?v=1"), keep);
    ASSERT_EQ(result->status(), AMBCommandStatus_OK);
    EXPECT_EQ(result->message()["fullPath"], "/f.txt?v=1");
    EXPECT_EQ(result->message()["name"], "f.txt");
    EXPECT_EQ(result->message()["size"], 10);
    EXPECT_EQ(result->message()["type"], "text/plain");
    auto modified = fs::last_write_time(root() + "/f.txt");
    // file_clock is converted to system time and taken in microseconds, then divided by 1000 to
    // keep fractional milliseconds.
    double expected = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::file_clock::to_sys(modified).time_since_epoch()).count()) / 1000.0;
    EXPECT_NEAR(result->message()["lastModifiedDate"].get<double>(), expected, 1.0);

    fileSystem->getFileMetadataForURL(url("/d"), keep);
    // A directory reports size 0 and the generic octet-stream type.
    EXPECT_EQ(result->message()["size"], 0) << "a directory has size 0";
    EXPECT_EQ(result->message()["type"], "application/octet-stream");

    platform::LogCapture log;
    fileSystem->getFileMetadataForURL(url("/missing"), keep);
    // A missing item answers ERROR with code 1 and logs exactly once.
    EXPECT_EQ(result->status(), AMBCommandStatus_ERROR);
    EXPECT_EQ(result->message(), Value(1));
    EXPECT_EQ(log.count("error getting metadata: "), 1u);
}

TEST_F(LocalFilesystemTest, BackupFlagIsAnExtendedAttribute)
{
    // The backup key set to 1 marks the item excluded from backup, and false clears it, so both
    // numbers and booleans are accepted.
    auto set = fileSystem->setMetadataForURL(url("/d"), Value { { "com.apple.MobileBackup", 1 } });
    EXPECT_EQ(set->status(), AMBCommandStatus_OK);
    EXPECT_TRUE(platform::FileManager::isExcludedFromBackup(root() + "/d"));
    EXPECT_EQ(fileSystem->setMetadataForURL(url("/d"), Value { { "com.apple.MobileBackup", false } })->status(), AMBCommandStatus_OK);
    EXPECT_FALSE(platform::FileManager::isExcludedFromBackup(root() + "/d"));

    // Null metadata, an object without the key, or a string value are refused with ERROR and a
    // null message.
    for (const Value& metadata : { Value(), Value::object(), Value { { "com.apple.MobileBackup", "1" } } }) {
        auto refused = fileSystem->setMetadataForURL(url("/d"), metadata);
        EXPECT_EQ(refused->status(), AMBCommandStatus_ERROR) << metadata.dump();
        EXPECT_TRUE(refused->message().is_null());
    }
    EXPECT_EQ(fileSystem->setMetadataForURL(url("/missing"), Value { { "com.apple.MobileBackup", 1 } })->status(),
        AMBCommandStatus_ERROR);
}

TEST_F(LocalFilesystemTest, ParentsAndDirectoryListings)
{
    fs::create_directories(root() + "/d/sub");
    FilePluginFixture::writeFile(root() + "/d/x.txt", "x");
    // A parent entry is a directory and ends in a slash. The root is its own parent, and a missing
    // parent gives code 1.
    auto parent = fileSystem->getParentForURL(url("/d/x.txt"));
    EXPECT_EQ(parent->message()["fullPath"], "/d/");
    EXPECT_EQ(fileSystem->getParentForURL(url("/d"))->message()["fullPath"], "/");
    EXPECT_EQ(fileSystem->getParentForURL(url("/"))->message()["fullPath"], "/") << "the root is its own parent";
    expectIOError(fileSystem->getParentForURL(url("/gone/x.txt")), 1, "missing parent");

    auto listing = fileSystem->readEntriesAtURL(url("/d"));
    ASSERT_EQ(listing->status(), AMBCommandStatus_OK);
    // The listing's order is not fixed, so entries are collected into a map before comparing.
    std::map<std::string, bool> members;
    for (const auto& entry : listing->message())
        members[entry["fullPath"]] = entry["isDirectory"];
    EXPECT_EQ(members, (std::map<std::string, bool> { { "/d/sub/", true }, { "/d/x.txt", false } }));
    expectIOError(fileSystem->readEntriesAtURL(url("/gone")), 1, "missing directory");
}

TEST(LocalFilesystemMimeTest, ExtensionsWithFallbacks)
{
    // Matching ignores case. Unlisted extensions such as xwav and zzcssq still resolve through a
    // fallback, while unknownext and a missing path give nullopt.
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath("a.png"), "image/png");
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath("a.PNG"), "image/png");
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath("a.css"), "text/css");
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath("a.xwav"), "audio/wav");
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath("a.zzcssq"), "text/css");
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath("a.unknownext"), std::nullopt);
    EXPECT_EQ(AMBLocalFilesystem::getMimeTypeFromPath(std::nullopt), std::nullopt);
    // mimeTypeForFileAtPath answers nullopt for a file that does not exist, even when its
    // extension is known.
    EXPECT_EQ(AMBLocalFilesystem::mimeTypeForFileAtPath("/no/such/file.png"), std::nullopt);
}

} // namespace
