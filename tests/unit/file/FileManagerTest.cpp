/*
 * Checks the platform file layer on its own, without the plugin. It covers how POSIX errno values
 * map to error kinds, that copy and move never overwrite, how byte ranges are read, the
 * backup-exclusion flag and the free-space query, and how AppContainer derives and creates its
 * folder layout. Each test owns a TemporaryFolder, so no files carry over between tests. The
 * AppContainer test resets the process-wide current root before it ends, so later tests see the
 * default.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "Platform/AppContainer.h"
#include "Platform/FileManager.h"
#include "unit/file/FilePluginFixture.h"

using platform::FileErrorKind;
using platform::FileManager;
namespace fs = std::filesystem;

namespace {

TEST(FileManagerTest, POSIXErrorsHaveKinds)
{
    // Each row pairs an errno value with the kind fileErrorKindForPOSIXError must answer. Several
    // values share one kind, and an unlisted value such as EBUSY falls to Other.
    struct Case {
        int error;
        FileErrorKind kind;
    } cases[] = {
        { ENOENT, FileErrorKind::NoSuchFile },
        { ENOTDIR, FileErrorKind::NoSuchFile },
        { EACCES, FileErrorKind::PermissionDenied },
        { EROFS, FileErrorKind::PermissionDenied },
        { ENOSPC, FileErrorKind::OutOfSpace },
        { EIO, FileErrorKind::ReadFailed },
        { EFBIG, FileErrorKind::TooLarge },
        { EEXIST, FileErrorKind::AlreadyExists },
        { ENOTEMPTY, FileErrorKind::NotEmpty },
        { EBUSY, FileErrorKind::Other },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::fileErrorKindForPOSIXError(c.error), c.kind) << c.error;
    // Besides its kind, the converted error carries a readable description of the errno value.
    EXPECT_EQ(platform::fileErrorFromPOSIXError(ENOENT).description, "No such file or directory");
}

TEST(FileManagerTest, CopyAndMoveNeverReplace)
{
    TemporaryFolder folder;
    std::string a = folder.write("a", "a");
    std::string b = folder.write("b", "b");
    // Destination b already exists, so both calls must fail with AlreadyExists, and reading b
    // afterwards shows it still holds its own contents.
    EXPECT_EQ(FileManager::copyItem(a, b)->kind, FileErrorKind::AlreadyExists);
    EXPECT_EQ(FileManager::moveItem(a, b)->kind, FileErrorKind::AlreadyExists);
    EXPECT_EQ(FilePluginFixture::readFile(b), "b");
    // A missing source reports NoSuchFile, and the destination c is not created.
    EXPECT_EQ(FileManager::moveItem(folder.path() + "/none", folder.path() + "/c")->kind, FileErrorKind::NoSuchFile);
    // An empty optional means success. Afterwards c holds a's contents and a is gone, which
    // removeItem then shows by reporting NoSuchFile.
    EXPECT_FALSE(FileManager::moveItem(a, folder.path() + "/c"));
    EXPECT_EQ(FilePluginFixture::readFile(folder.path() + "/c"), "a");
    EXPECT_EQ(FileManager::removeItem(a)->kind, FileErrorKind::NoSuchFile);
}

TEST(FileManagerTest, ReadsRangesOfRegularAndSpecialFiles)
{
    TemporaryFolder folder;
    std::string path = folder.write("f", "0123456789");
    // readRange takes an offset and an optional length. Offset 3 with length 4 over "0123456789"
    // gives the bytes '3' through '6'.
    EXPECT_EQ(FileManager::readRange(path, 3, 4).value(), (platform::Bytes { '3', '4', '5', '6' }));
    // With no length the read runs to the end of the file, so offset 8 yields only "89".
    EXPECT_EQ(FileManager::readRange(path, 8, std::nullopt).value(), (platform::Bytes { '8', '9' }));
    // A length of 2^62 is far past the 10-byte file, yet exactly 10 bytes come back. The message
    // records that the length must not size a buffer up front.
    EXPECT_EQ(FileManager::readRange(path, 0, std::uint64_t(1) << 62).value().size(), 10u) << "no huge allocation";
    // A directory is refused with IsDirectory rather than read as empty.
    EXPECT_EQ(FileManager::readRange(folder.path(), 0, std::nullopt).error().kind, FileErrorKind::IsDirectory);
    // Files of the kernel report no size ahead and are read in steps.
    EXPECT_FALSE(FileManager::readRange("/proc/self/status", 0, std::nullopt).value().empty());
}

TEST(FileManagerTest, BackupExclusionAndFreeSpace)
{
    TemporaryFolder folder;
    // A fresh folder starts unflagged. setExcludedFromBackup returns an empty optional on success,
    // so EXPECT_FALSE means the call worked.
    EXPECT_FALSE(FileManager::isExcludedFromBackup(folder.path()));
    EXPECT_FALSE(FileManager::setExcludedFromBackup(folder.path(), true));
    EXPECT_TRUE(FileManager::isExcludedFromBackup(folder.path()));
    EXPECT_FALSE(FileManager::setExcludedFromBackup(folder.path(), false));
    // Clearing a flag that is already clear still succeeds rather than reporting a missing
    // attribute.
    EXPECT_FALSE(FileManager::setExcludedFromBackup(folder.path(), false)) << "clearing twice is fine";
    EXPECT_FALSE(FileManager::isExcludedFromBackup(folder.path()));
    EXPECT_EQ(FileManager::setExcludedFromBackup(folder.path() + "/none", true)->kind, FileErrorKind::NoSuchFile);
    // value_or(0) makes a missing answer fail the greater-than check. A path that does not exist
    // must give nullopt, not zero.
    EXPECT_GT(FileManager::freeDiskSpace(folder.path()).value_or(0), 0u);
    EXPECT_EQ(FileManager::freeDiskSpace(folder.path() + "/none"), std::nullopt);
}

TEST(AppContainerTest, FoldersUnderTheDataDirectoryByIdentifier)
{
    // The root is a folder named exactly after the identifier.
    auto container = platform::AppContainer::forBundleIdentifier("org.example.app");
    EXPECT_TRUE(container.rootPath().ends_with("/org.example.app"));
    // Empty, ".", ".." and identifiers with parent components could escape or collapse the data
    // directory, so each must fall back to a folder named "ambrel".
    for (const char* bad : { "", ".", "..", "a/../../b" })
        EXPECT_TRUE(platform::AppContainer::forBundleIdentifier(bad).rootPath().ends_with("/ambrel")) << bad;

    TemporaryFolder folder;
    // An explicit root keeps its location with the trailing slash dropped. createFolders returns
    // an empty optional on success and must create all four subfolders.
    platform::AppContainer overridden(folder.path() + "/c/");
    EXPECT_EQ(overridden.rootPath(), folder.path() + "/c");
    EXPECT_FALSE(overridden.createFolders());
    for (const auto& path : { overridden.documentsPath(), overridden.libraryPath(), overridden.cachesPath(), overridden.temporaryPath() })
        EXPECT_TRUE(fs::is_directory(path)) << path;

    // setCurrentRootPath changes what current() answers for the whole process, so it is reset to
    // nullopt before the test ends.
    platform::AppContainer::setCurrentRootPath(folder.path() + "/d");
    EXPECT_EQ(platform::AppContainer::current().documentsPath(), folder.path() + "/d/Documents");
    platform::AppContainer::setCurrentRootPath(std::nullopt);
}

} // namespace
