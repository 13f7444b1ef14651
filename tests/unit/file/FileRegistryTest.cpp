/*
 * Checks how the file plugin builds its list of named file systems from preferences, each rooted
 * inside the fixture's container, bundle or "/". It also checks how native paths and page file
 * URLs map back to a file system and a full path. names() lists the registry in registration
 * order, and rootOf() answers a local file system's root, or empty for any other kind. Preferences
 * are set before plugin() first runs, because the plugin reads them when it is created and
 * configured.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AMBLocalFilesystem.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"
#include "unit/file/FilePluginFixture.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

class FileRegistryTest : public FilePluginFixture {
protected:
    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        for (const auto& fileSystem : plugin().fileSystems())
            result.push_back(fileSystem->name());
        return result;
    }

    std::string rootOf(const std::string& name)
    {
        // The cast fails for a file system that is not local, such as assets-library, which then
        // gives "".
        auto local = std::dynamic_pointer_cast<AMBLocalFilesystem>(plugin().fileSystemByName(name));
        return local ? local->fsRoot() : "";
    }
};

TEST_F(FileRegistryTest, DefaultPreferencesRegisterEveryFileSystemInOrder)
{
    // temporary, persistent and assets-library come first, followed by the extras in the default
    // order.
    EXPECT_EQ(names(), (std::vector<std::string> { "temporary", "persistent", "assets-library", "library",
        "library-nosync", "documents", "documents-nosync", "cache", "bundle", "root" }));
    struct Case {
        const char* name;
        std::string root;
    } cases[] = {
        { "temporary", temporaryPath() },
        { "persistent", documentsPath() },
        { "library", libraryPath() },
        { "library-nosync", libraryPath() + "/NoCloud" },
        { "documents", documentsPath() },
        { "documents-nosync", documentsPath() + "/NoCloud" },
        { "cache", libraryPath() + "/Caches" },
        { "bundle", bundlePath() },
        { "root", "/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rootOf(c.name), c.root) << c.name;
    // Configuration must create both nosync folders and flag them as excluded from backup.
    for (const auto& unsynced : { libraryPath() + "/NoCloud", documentsPath() + "/NoCloud" }) {
        EXPECT_TRUE(fs::is_directory(unsynced));
        EXPECT_TRUE(platform::FileManager::isExcludedFromBackup(unsynced)) << unsynced;
    }
}

TEST_F(FileRegistryTest, ExtrasAreTakenAsWrittenOnceEach)
{
    // The list is split on commas without trimming, so " cache" keeps its leading space, is not
    // recognised, and is logged. That space plus the message's own separator explain the two
    // spaces in the expected log text. "Documents" adds nothing, and "documents" is registered
    // only once.
    setPreference("iosExtraFileSystems", "Documents,documents, cache,root");
    // The capture must exist before names(), because the extras are parsed when the plugin is
    // first created.
    platform::LogCapture log;
    EXPECT_EQ(names(), (std::vector<std::string> { "temporary", "persistent", "assets-library", "documents", "root" }));
    EXPECT_TRUE(log.contains("Unrecognized extra filesystem identifier:  cache"));
}

TEST_F(FileRegistryTest, LibraryLocationKeepsPersistentFilesInTheLibrary)
{
    // With this location, persistent moves to Library/files, and configuration creates that
    // folder.
    setPreference("iosPersistentFileLocation", "Library");
    EXPECT_EQ(rootOf("persistent"), libraryPath() + "/files");
    EXPECT_TRUE(fs::is_directory(libraryPath() + "/files"));
}

TEST_F(FileRegistryTest, AnUnknownPersistentLocationIsAConfigurationError)
{
    // configureFileSystems is called directly on a plugin with no engine, so the bad value
    // surfaces as a catchable exception carrying the full message. Creating the plugin through the
    // controller ends the program instead, as the next test shows.
    AMBSettings settings;
    settings.setAmbrelSetting("documents", "iospersistentfilelocation");
    auto file = std::make_shared<AMBFile>(std::weak_ptr<AMBWebViewEngineProtocol>());
    const std::string message = "File plugin configuration error: Please set iosPersistentFileLocation in config.xml to one of "
                                "\"library\" (for new applications) or \"compatibility\" (for compatibility with previous versions)";
    try {
        file->configureFileSystems(&settings);
        ADD_FAILURE() << "no error";
    } catch (const AMBFilePersistentLocationError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

TEST_F(FileRegistryTest, AnUnknownPersistentLocationEndsTheProgram)
{
    // Forked where it stands, the child writes only into this test's folder,
    // which the parent removes; a re-run child would leave its own behind,
    // since the program ends without running destructors.
    GTEST_FLAG_SET(death_test_style, "fast");
    setPreference("iosPersistentFileLocation", "elsewhere");
    // plugin() creates and configures the plugin in the child. The child must exit with
    // EXIT_FAILURE and print the configuration message to stderr.
    EXPECT_EXIT(plugin(), testing::ExitedWithCode(EXIT_FAILURE), "File plugin configuration error: Please set iosPersistentFileLocation");
}

TEST_F(FileRegistryTest, NativePathsMapToTheFileSystemWithTheShortestPath)
{
    // Each path maps to the file system that yields the shortest full path, which is the one with
    // the deepest root. For example, Library/Caches/c gives "/c" under cache rather than
    // "/Caches/c" under library, and root accepts any path as it stands. When full paths tie in
    // length, the file system registered first wins.
    struct Case {
        std::string path;
        const char* name;
        const char* fullPath;
    } cases[] = {
        // "persistent" and "documents" tie; the first registered wins.
        { documentsPath() + "/a/b.txt", "persistent", "/a/b.txt" },
        { libraryPath() + "/NoCloud/x", "library-nosync", "/x" },
        { libraryPath() + "/Caches/c", "cache", "/c" },
        { temporaryPath() + "/t", "temporary", "/t" },
        { bundlePath() + "/www/index.html", "bundle", "/www/index.html" },
        { "/etc/hostname", "root", "/etc/hostname" },
    };
    for (const auto& c : cases) {
        auto url = plugin().fileSystemURLforLocalPath(c.path);
        ASSERT_TRUE(url) << c.path;
        EXPECT_EQ(url->fileSystemName(), c.name) << c.path;
        EXPECT_EQ(url->fullPath(), c.fullPath) << c.path;
    }

    // A fresh plugin configured with only "library" as an extra has no "root", so a path outside
    // every root gives no URL.
    setPreference("iosExtraFileSystems", "library");
    auto file = std::make_shared<AMBFile>(std::weak_ptr<AMBWebViewEngineProtocol>());
    file->configureFileSystems(controller->settings().get());
    EXPECT_FALSE(file->fileSystemURLforLocalPath("/etc/hostname")) << "no file system holds it without \"root\"";
    // getDirectoryEntry answers an entry for a native path even though d.bin was never written.
    EXPECT_EQ(file->getDirectoryEntry(documentsPath() + "/d.bin", false)->at("fullPath"), "/d.bin");
}

TEST_F(FileRegistryTest, FileURLsFromThePageMapThroughTheirNativePath)
{
    writeFile(documentsPath() + "/a b.txt", "x");
    // The link path itself lies under no configured root. It still maps to persistent because the
    // URL's escapes are decoded and the link is resolved to the real Documents path before
    // matching.
    fs::create_symlink(documentsPath(), containerPath() + "/link");
    auto url = plugin().fileSystemURLforArg("file://" + containerPath() + "/link/a%20b.txt");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->fileSystemName(), "persistent");
    EXPECT_EQ(url->fullPath(), "/a b.txt");
    EXPECT_EQ(plugin().filesystemPathForURL(*url), documentsPath() + "/a b.txt");
}

TEST_F(FileRegistryTest, NativeURLsGoThroughTheDelegatesTransformer)
{
    auto& file = plugin();
    // The transformer receives the file URL of the native path, and whatever it answers becomes
    // nativeURL.
    delegate().setUrlTransformer([](const platform::URL& url) {
        return *platform::URL::parse("http://localhost/_app_file_" + url.path());
    });
    auto entry = file.makeEntryForPath("/a.txt", "persistent", false);
    EXPECT_EQ(entry->at("nativeURL"), "http://localhost/_app_file_" + documentsPath() + "/a.txt");
    delegate().setUrlTransformer(nullptr);
    EXPECT_EQ(file.makeEntryForPath("/a.txt", "persistent", false)->at("nativeURL"), "file://" + documentsPath() + "/a.txt");
}

} // namespace
