/*
 * Exercises AMBLocalFilesystem::copyFileToURL, which copies or moves an entry into a destination
 * directory under a new name and reports through a callback. Every case starts from the same tree,
 * which resetTree rebuilds from nothing, so one row's changes never reach the next. copyOrMove
 * turns the callback into a return value and checks it was answered exactly once.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AMBLocalFilesystem.h"
#include "unit/file/FilePluginFixture.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

// The tree every case starts from:
//   a/inner.txt   f.txt ("f")   g.txt ("g")   empty/   full/x   ab/
class LocalFilesystemCopyTest : public testing::Test {
protected:
    void SetUp() override { resetTree(); }

    // remove_all clears whatever the previous case left, then the file system is recreated over
    // the same root.
    void resetTree()
    {
        fs::remove_all(root());
        fileSystem = std::make_shared<AMBLocalFilesystem>("persistent", root());
        FilePluginFixture::writeFile(root() + "/a/inner.txt", "inner");
        FilePluginFixture::writeFile(root() + "/f.txt", "f");
        FilePluginFixture::writeFile(root() + "/g.txt", "g");
        FilePluginFixture::writeFile(root() + "/full/x", "x");
        fs::create_directories(root() + "/empty");
        fs::create_directories(root() + "/ab");
    }

    std::string root() const { return folder.path() + "/root"; }
    static AMBFilesystemURL url(const std::string& fullPath)
    {
        // Full paths are appended straight onto the persistent prefix, so callers pass them with a
        // leading slash.
        return AMBFilesystemURL::fileSystemURLWithString("ambfile://localhost/persistent" + fullPath);
    }

    // Source and destination both resolve in this file system unless sourceFileSystem is given for
    // a copy across file systems. The callback must run before copyFileToURL returns; otherwise
    // answer stays null.
    std::shared_ptr<AMBPluginResult> copyOrMove(bool copy, const std::string& source, const std::string& directory,
        const std::string& name, const std::shared_ptr<AMBFileSystem>& sourceFileSystem = nullptr)
    {
        std::shared_ptr<AMBPluginResult> answer;
        int calls = 0;
        fileSystem->copyFileToURL(url(directory), name, sourceFileSystem ? sourceFileSystem : fileSystem, url(source), copy,
            [&](std::shared_ptr<AMBPluginResult> result) {
                answer = std::move(result);
                ++calls;
            });
        EXPECT_EQ(calls, 1);
        return answer;
    }

    TemporaryFolder folder;
    std::shared_ptr<AMBLocalFilesystem> fileSystem;
};

TEST_F(LocalFilesystemCopyTest, RulesAndCodes)
{
    // Nonzero codes arrive as an IO_EXCEPTION whose message is the code. Copying or moving /a into
    // /a gives 9, while /ab is accepted because only whole components count. A file over a file is
    // refused with 12 when copying. A file over a directory, a directory over a file or over a
    // non-empty directory, and an item onto itself all give 9. A directory over an empty directory
    // replaces it. A missing source or destination directory gives 1.
    struct Case {
        bool copy;
        const char* source;
        const char* directory;
        const char* name;
        int code; // 0: OK
        const char* afterwards; // a path that must exist afterwards, relative to the root
    } cases[] = {
        { false, "/a", "/", "a-backup", 0, "a-backup/inner.txt" },
        { false, "/a", "/a", "b", 9, "a/inner.txt" },
        { true, "/a", "/a", "b", 9, "a/inner.txt" },
        { true, "/a", "/ab", "c", 0, "ab/c/inner.txt" },
        { true, "/f.txt", "/", "g.txt", 12, "g.txt" },
        { false, "/f.txt", "/", "empty", 9, "f.txt" },
        { false, "/a", "/", "empty", 0, "empty/inner.txt" },
        { false, "/a", "/", "full", 9, "full/x" },
        { true, "/a", "/", "f.txt", 9, "f.txt" },
        { false, "/a", "/", "f.txt", 9, "f.txt" },
        { true, "/f.txt", "/", "f.txt", 9, "f.txt" },
        { true, "/missing", "/", "x", 1, "f.txt" },
        { true, "/f.txt", "/nodir", "x", 1, "f.txt" },
        { true, "/f.txt", "/", "h.txt", 0, "f.txt" },
        { true, "/a", "/empty", "copy", 0, "a/inner.txt" },
    };
    for (const auto& c : cases) {
        // The tree is rebuilt for each row because successful moves change it.
        resetTree();
        std::string what = std::string(c.copy ? "copy " : "move ") + c.source + " -> " + c.directory + " " + c.name;
        auto result = copyOrMove(c.copy, c.source, c.directory, c.name);
        if (c.code) {
            EXPECT_EQ(result->status(), AMBCommandStatus_IO_EXCEPTION) << what;
            EXPECT_EQ(result->message(), Value(c.code)) << what;
        } else {
            EXPECT_EQ(result->status(), AMBCommandStatus_OK) << what << " " << result->message().dump();
        }
        // For refused cases, the path that must remain shows nothing was lost; for example,
        // a/inner.txt is still there after moving /a into itself is refused.
        EXPECT_TRUE(fs::exists(root() + "/" + c.afterwards)) << what;
    }
}

TEST_F(LocalFilesystemCopyTest, MoveReplacesAFileAndCopyKeepsTheSource)
{
    // Unlike a copy, a move onto an existing file replaces it. The answer is the entry for g.txt,
    // which now holds "f".
    auto moved = copyOrMove(false, "/f.txt", "/", "g.txt");
    ASSERT_EQ(moved->status(), AMBCommandStatus_OK);
    EXPECT_EQ(moved->message()["fullPath"], "/g.txt");
    EXPECT_EQ(moved->message()["isFile"], true);
    EXPECT_FALSE(fs::exists(root() + "/f.txt"));
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/g.txt"), "f");

    auto copied = copyOrMove(true, "/a", "/empty", "a2");
    ASSERT_EQ(copied->status(), AMBCommandStatus_OK);
    // A copied directory's entry has a full path ending in a slash, and the source stays in place.
    EXPECT_EQ(copied->message()["fullPath"], "/empty/a2/");
    EXPECT_EQ(copied->message()["isDirectory"], true);
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/empty/a2/inner.txt"), "inner");
    EXPECT_TRUE(fs::exists(root() + "/a/inner.txt"));
}

TEST_F(LocalFilesystemCopyTest, CopiesAcrossFileSystems)
{
    // The other file system is rooted outside the persistent root. The entry answered belongs to
    // the destination file system, and the move removes the source file.
    auto other = std::make_shared<AMBLocalFilesystem>("temporary", folder.path() + "/other");
    FilePluginFixture::writeFile(folder.path() + "/other/t.txt", "from temporary");
    auto result = copyOrMove(false, "/t.txt", "/empty", "t.txt", other);
    ASSERT_EQ(result->status(), AMBCommandStatus_OK);
    EXPECT_EQ(result->message()["filesystemName"], "persistent");
    EXPECT_EQ(FilePluginFixture::readFile(root() + "/empty/t.txt"), "from temporary");
    EXPECT_FALSE(fs::exists(folder.path() + "/other/t.txt"));
}

} // namespace
