#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Base64.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"
#include "unit/file/FilePluginFixture.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

// Root of the persistent file system; the reads of written files show it maps to documentsPath().
const std::string kPersistent = "ambfile://localhost/persistent/";

// Binary data travels as an object tagged ArrayBuffer, with the bytes Base64-encoded under "data".
// write accepts it and readAsArrayBuffer returns it.
Value arrayBuffer(const std::string& bytes)
{
    return Value { { "AMBType", "ArrayBuffer" },
        { "data", platform::base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) } };
}

class FileActionsTest : public FilePluginFixture { };

TEST_F(FileActionsTest, WrittenTextAndBytesReadBack)
{
    auto written = call("write", Value::array({ kPersistent + "notes.txt", "h\xC3\xA9llo", 0 }));
    EXPECT_EQ(written.status, 1);
    // write answers the bytes written: h, two bytes for the accented letter, then l, l, o.
    EXPECT_EQ(written.message, 6);
    auto text = call("readAsText", Value::array({ kPersistent + "notes.txt", "utf-8", 0, -1 }));
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.message, "h\xC3\xA9llo");

    // The length argument is needed because the bytes begin with a NUL.
    std::string bytes("\x00\x01\xFE\xFF", 4);
    EXPECT_EQ(call("write", Value::array({ kPersistent + "b.bin", arrayBuffer(bytes), 0 })).message, 4);
    EXPECT_EQ(readFile(documentsPath() + "/b.bin"), bytes);
    auto buffer = call("readAsArrayBuffer", Value::array({ kPersistent + "b.bin", 0, -1 }));
    EXPECT_EQ(buffer.message, arrayBuffer(bytes));
    auto binary = call("readAsBinaryString", Value::array({ kPersistent + "b.bin", 0, -1 }));
    // Each byte becomes one character, so FE and FF come back as two-byte UTF-8 sequences and four
    // bytes read as six.
    EXPECT_EQ(binary.message, std::string("\x00\x01\xC3\xBE\xC3\xBF", 6)) << "one character per byte";
    // The last two arguments are start and end offsets; -1 as end reads to the end of the file.
    auto backwards = call("readAsArrayBuffer", Value::array({ kPersistent + "b.bin", 3, 1 }));
    EXPECT_EQ(backwards.message, arrayBuffer("")) << "an end before the start reads nothing";
}

// Writing at a position cuts the file there first, so bytes after the new data are lost. A
// position past the end, such as 12 on a ten-byte file, fills the gap with two zero bytes.
TEST_F(FileActionsTest, WriteReplacesEverythingFromItsPosition)
{
    struct Case {
        std::int64_t position;
        std::string contents;
    } cases[] = {
        { 0, "abc" },
        { 4, "0123abc" },
        { 10, "0123456789abc" },
        { 12, std::string("0123456789\0\0abc", 15) },
    };
    for (const auto& c : cases) {
        writeFile(documentsPath() + "/ten.txt", "0123456789");
        auto reply = call("write", Value::array({ kPersistent + "ten.txt", "abc", c.position }));
        EXPECT_EQ(reply.message, 3) << c.position;
        EXPECT_EQ(readFile(documentsPath() + "/ten.txt"), c.contents) << c.position;
    }
}

TEST_F(FileActionsTest, BadWritesAndTruncatesAreRefused)
{
    writeFile(documentsPath() + "/ten.txt", "0123456789");
    // A negative position or length gives status 6 and code 9 and leaves the file as it was.
    auto negative = call("write", Value::array({ kPersistent + "ten.txt", "abc", -1 }));
    EXPECT_EQ(negative.status, 6);
    EXPECT_EQ(negative.message, 9);
    auto negativeTruncate = call("truncate", Value::array({ kPersistent + "ten.txt", -5 }));
    EXPECT_EQ(negativeTruncate.status, 6);
    EXPECT_EQ(negativeTruncate.message, 9);
    EXPECT_EQ(readFile(documentsPath() + "/ten.txt"), "0123456789") << "untouched";

    // A number as data gives status 9 and a text message. The file has already been cut to
    // position 4, so "0123" remains.
    auto number = call("write", Value::array({ kPersistent + "ten.txt", 42, 4 }));
    EXPECT_EQ(number.status, 9);
    EXPECT_EQ(number.message, "Invalid parameter type");
    EXPECT_EQ(readFile(documentsPath() + "/ten.txt"), "0123") << "cut at the position before the data was looked at";

    auto truncated = call("truncate", Value::array({ kPersistent + "ten.txt", 2 }));
    // truncate answers the new length.
    EXPECT_EQ(truncated.message, 2);
    EXPECT_EQ(readFile(documentsPath() + "/ten.txt"), "01");
}

// Any encoding but UTF-8 gives status 6, code 5 and a log line. Bytes that are not valid UTF-8,
// like the lone 0xE9 here, give the same. Reading only three bytes leaves that byte out and
// succeeds, and a directory gives code 1.
TEST_F(FileActionsTest, TextReadsNeedUTF8)
{
    writeFile(documentsPath() + "/latin1.txt", "caf\xE9");
    platform::LogCapture log;
    auto iso = call("readAsText", Value::array({ kPersistent + "latin1.txt", "ISO-8859-1", 0, -1 }));
    EXPECT_EQ(iso.status, 6);
    EXPECT_EQ(iso.message, 5);
    EXPECT_TRUE(log.contains("Only UTF-8 encodings are currently supported by readAsText"));
    auto invalid = call("readAsText", Value::array({ kPersistent + "latin1.txt", "UTF-8", 0, -1 }));
    EXPECT_EQ(invalid.status, 6);
    EXPECT_EQ(invalid.message, 5);
    EXPECT_EQ(call("readAsText", Value::array({ kPersistent + "latin1.txt", "UTF-8", 0, 3 })).message, "caf");
    auto directory = call("readAsText", Value::array({ kPersistent, "UTF-8", 0, -1 }));
    EXPECT_EQ(directory.status, 6);
    EXPECT_EQ(directory.message, 1);
}

TEST_F(FileActionsTest, DataURLsCarryTheType)
{
    writeFile(documentsPath() + "/a.png", "\x89PNG");
    auto reply = call("readAsDataURL", Value::array({ kPersistent + "a.png", 0, -1 }));
    EXPECT_EQ(reply.message, "data:image/png;base64," + platform::base64Encode(reinterpret_cast<const std::uint8_t*>("\x89PNG"), 4));
    writeFile(documentsPath() + "/plain", "x");
    EXPECT_EQ(call("readAsDataURL", Value::array({ kPersistent + "plain", 0, -1 })).message, "data:*/*;base64,eA==");
}

// For each of the 16 actions, an unregistered file system name gives status 6 and code 1. copyTo
// and moveTo take a source, a destination directory and a new name, so they get their own
// arguments.
TEST_F(FileActionsTest, UnregisteredFileSystemsAreNotFound)
{
    const std::string nowhere = "ambfile://localhost/nowhere/a.txt";
    const char* actions[][2] = {
        { "getFile", "" }, { "getDirectory", "" }, { "getParent", "" }, { "setMetadata", "" }, { "remove", "" },
        { "removeRecursively", "" }, { "getFileMetadata", "" }, { "readEntries", "" }, { "readAsText", "UTF-8" },
        { "readAsDataURL", "" }, { "readAsArrayBuffer", "" }, { "readAsBinaryString", "" }, { "truncate", "" },
        { "write", "" }, { "copyTo", "" }, { "moveTo", "" },
    };
    for (const auto& action : actions) {
        Value arguments = Value::array({ nowhere, action[1], 0, -1 });
        if (std::string(action[0]) == "copyTo" || std::string(action[0]) == "moveTo")
            arguments = Value::array({ nowhere, kPersistent, "x" });
        auto reply = call(action[0], arguments);
        EXPECT_EQ(reply.status, 6) << action[0];
        EXPECT_EQ(reply.message, 1) << action[0];
    }
}

// getDirectory answers a directory entry whose fullPath ends in a slash, and creates the folder
// when create is set even if getDir is false. Naming an existing file gives code 11, while getFile
// finds it.
TEST_F(FileActionsTest, GetDirectoryForcesTheDirectoryFlag)
{
    fs::create_directories(documentsPath() + "/d");
    auto found = call("getDirectory", Value::array({ kPersistent, "d" }));
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.message["isDirectory"], true);
    EXPECT_EQ(found.message["fullPath"], "/d/");
    auto created = call("getDirectory", Value::array({ kPersistent, "e", Value { { "create", true }, { "getDir", false } } }));
    EXPECT_EQ(created.message["isDirectory"], true);
    EXPECT_TRUE(fs::is_directory(documentsPath() + "/e"));
    writeFile(documentsPath() + "/f.txt", "f");
    EXPECT_EQ(call("getDirectory", Value::array({ kPersistent, "f.txt" })).message, 11);
    EXPECT_EQ(call("getFile", Value::array({ kPersistent, "f.txt" })).message["isFile"], true);
}

// Without a new name, copyTo keeps the source's name inside the destination directory.
TEST_F(FileActionsTest, CopyAndMoveChooseTheName)
{
    writeFile(documentsPath() + "/a.txt", "a");
    fs::create_directories(documentsPath() + "/d");
    EXPECT_EQ(call("copyTo", Value::array({ kPersistent + "a.txt", kPersistent + "d" })).message["fullPath"], "/d/a.txt");
    EXPECT_EQ(readFile(documentsPath() + "/d/a.txt"), "a");
    // A name with a colon or a null name gives code 5; a null source or a missing destination
    // gives code 1.
    struct Case {
        Value arguments;
        int code;
    } refused[] = {
        { Value::array({ kPersistent + "a.txt", kPersistent + "d", "x:y" }), 5 },
        { Value::array({ kPersistent + "a.txt", kPersistent + "d", nullptr }), 5 },
        { Value::array({ nullptr, kPersistent + "d", "x" }), 1 },
        { Value::array({ kPersistent + "a.txt" }), 1 },
    };
    for (const auto& c : refused) {
        auto reply = call("moveTo", c.arguments);
        EXPECT_EQ(reply.status, 6) << c.arguments.dump();
        EXPECT_EQ(reply.message, c.code) << c.arguments.dump();
    }
    // moveTo can cross file systems; the entry reports the destination's name and the source file
    // is gone.
    auto moved = call("moveTo", Value::array({ kPersistent + "a.txt", "ambfile://localhost/temporary/", "b.txt" }));
    EXPECT_EQ(moved.message["filesystemName"], "temporary");
    EXPECT_EQ(readFile(temporaryPath() + "/b.txt"), "a");
    EXPECT_FALSE(fs::exists(documentsPath() + "/a.txt"));
}

// Neither remove nor removeRecursively deletes a file system root; both give status 6 and code 6
// and the contents stay. The last check shows the same for the root file system.
TEST_F(FileActionsTest, RootsCannotBeRemoved)
{
    writeFile(documentsPath() + "/keep.txt", "k");
    for (const char* action : { "remove", "removeRecursively" }) {
        auto reply = call(action, Value::array({ kPersistent }));
        EXPECT_EQ(reply.status, 6) << action;
        EXPECT_EQ(reply.message, 6) << action;
    }
    EXPECT_TRUE(fs::exists(documentsPath() + "/keep.txt"));
    EXPECT_EQ(call("removeRecursively", Value::array({ "ambfile://localhost/root/" })).message, 6);
}

// Types -1 and 10 give status 9, code 1 and one log line each. A size of 2^62 bytes or a negative
// size gives status 6 and code 10. Type 1 is persistent and type 0 temporary, where a size of 1024
// is accepted.
TEST_F(FileActionsTest, RequestFileSystemChecksTypeAndQuota)
{
    platform::LogCapture log;
    for (Value type : { Value(-1), Value(10) }) {
        auto reply = call("requestFileSystem", Value::array({ type, 0 }));
        EXPECT_EQ(reply.status, 9) << type;
        EXPECT_EQ(reply.message, 1) << type;
    }
    EXPECT_EQ(log.count("No filesystem of type requested"), 2u);
    for (Value size : { Value(std::int64_t(1) << 62), Value(-1) }) {
        auto reply = call("requestFileSystem", Value::array({ 1, size }));
        EXPECT_EQ(reply.status, 6) << size;
        EXPECT_EQ(reply.message, 10) << size;
    }
    auto persistent = call("requestFileSystem", Value::array({ 1, 0 }));
    EXPECT_EQ(persistent.message["name"], "persistent");
    EXPECT_EQ(persistent.message["root"]["fullPath"], "/");
    EXPECT_EQ(persistent.message["root"]["nativeURL"], "file://" + documentsPath() + "/");
    EXPECT_EQ(call("requestFileSystem", Value::array({ 0, 1024 })).message["name"], "temporary");

    auto all = call("requestAllFileSystems");
    // requestAllFileSystems lists ten entries, each with a filesystemName and a nativeURL.
    ASSERT_EQ(all.message.size(), 10u);
    EXPECT_EQ(all.message[2]["filesystemName"], "assets-library");
    EXPECT_EQ(all.message[9]["nativeURL"], "file:///");

    // Free space arrives as a decimal string. The check allows 256 MiB either way because space
    // can change between the two readings.
    auto space = call("getFreeDiskSpace");
    ASSERT_TRUE(space.message.is_string());
    double expected = double(*platform::FileManager::freeDiskSpace(documentsPath()));
    EXPECT_NEAR(double(std::stoull(space.message.get<std::string>())), expected, 256.0 * 1024 * 1024);
}

// Each path is a file URL ending in a slash, and data and synced data sit in NoCloud and Cloud
// under the library folder. NoCloud is also marked excluded from backup.
TEST_F(FileActionsTest, RequestAllPathsNamesTheAppsFolders)
{
    auto reply = call("requestAllPaths");
    const std::string library = libraryPath();
    EXPECT_EQ(reply.message, (Value {
        { "applicationDirectory", "file://" + bundlePath() + "/" },
        { "applicationStorageDirectory", "file://" + containerPath() + "/" },
        { "dataDirectory", "file://" + library + "/NoCloud/" },
        { "syncedDataDirectory", "file://" + library + "/Cloud/" },
        { "documentsDirectory", "file://" + documentsPath() + "/" },
        { "cacheDirectory", "file://" + library + "/Caches/" },
        { "tempDirectory", "file://" + temporaryPath() + "/" } }));
    EXPECT_TRUE(platform::FileManager::isExcludedFromBackup(library + "/NoCloud"));
}

// The file name holds a literal space and percent. The percent must be written as %25, the space
// may be raw or %20, and a native file URL resolves as well.
TEST_F(FileActionsTest, ResolvingNormalisesEscapes)
{
    writeFile(documentsPath() + "/a b%.txt", "x");
    for (const std::string& url : { kPersistent + "a b%25.txt", kPersistent + "a%20b%25.txt",
             "file://" + documentsPath() + "/a%20b%25.txt" }) {
        auto reply = call("resolveLocalFileSystemURI", Value::array({ url }));
        EXPECT_EQ(reply.status, 1) << url;
        EXPECT_EQ(reply.message["fullPath"], "/a b%.txt") << url;
        EXPECT_EQ(reply.message["filesystemName"], "persistent") << url;
    }
    // A missing file gives status 6 and code 1. An unknown file system, another scheme, a broken
    // escape such as %zz, or null gives status 9 and code 5.
    struct Case {
        Value url;
        int status;
        Value message;
    } cases[] = {
        { kPersistent + "missing", 6, 1 },
        { "ambfile://localhost/nowhere/a", 9, 5 },
        { "https://example.com/a", 9, 5 },
        { kPersistent + "%zz", 9, 5 },
        { nullptr, 9, 5 },
    };
    for (const auto& c : cases) {
        auto reply = call("resolveLocalFileSystemURI", Value::array({ c.url }));
        EXPECT_EQ(reply.status, c.status) << c.url;
        EXPECT_EQ(reply.message, c.message) << c.url;
    }

    // _getLocalFilesystemPath decodes escapes and returns the native path. It returns status 9
    // with a text message when the URL maps to no file.
    EXPECT_EQ(call("_getLocalFilesystemPath", Value::array({ kPersistent + "a%20b.txt" })).message, documentsPath() + "/a b.txt");
    auto unmapped = call("_getLocalFilesystemPath", Value::array({ "https://example.com/" }));
    EXPECT_EQ(unmapped.status, 9);
    EXPECT_EQ(unmapped.message, "Cannot resolve URL to a file");
}

TEST_F(FileActionsTest, EntryActionsOnTheMainThread)
{
    writeFile(documentsPath() + "/d/x.txt", "xyz");
    EXPECT_EQ(call("getParent", Value::array({ kPersistent + "d/x.txt" })).message["fullPath"], "/d/");
    EXPECT_EQ(call("readEntries", Value::array({ kPersistent + "d" })).message[0]["name"], "x.txt");
    // A directory reports size 0; the file reports its three bytes.
    EXPECT_EQ(call("getFileMetadata", Value::array({ kPersistent + "d" })).message["size"], 0);
    EXPECT_EQ(call("getFileMetadata", Value::array({ kPersistent + "d/x.txt" })).message["size"], 3);
    EXPECT_EQ(call("setMetadata", Value::array({ kPersistent + "d", Value { { "com.apple.MobileBackup", 1 } } })).status, 1);
    // remove on d, which still holds x.txt, gives code 9, while removeRecursively deletes it.
    EXPECT_EQ(call("remove", Value::array({ kPersistent + "d" })).message, 9);
    EXPECT_EQ(call("removeRecursively", Value::array({ kPersistent + "d" })).status, 1);
    EXPECT_FALSE(fs::exists(documentsPath() + "/d"));

    writeFile(documentsPath() + "/e.txt", "e");
    // testFileExists answers 1 for a directory as well as a file, while testDirectoryExists
    // answers 0 for a file.
    struct Case {
        const char* action;
        std::string path;
        int answer;
    } cases[] = {
        { "testFileExists", documentsPath() + "/e.txt", 1 },
        { "testFileExists", documentsPath(), 1 },
        { "testFileExists", documentsPath() + "/nope", 0 },
        { "testDirectoryExists", documentsPath(), 1 },
        { "testDirectoryExists", documentsPath() + "/e.txt", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.action, Value::array({ c.path })).message, c.answer) << c.action << " " << c.path;
}

} // namespace
