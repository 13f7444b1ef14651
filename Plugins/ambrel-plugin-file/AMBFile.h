#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AMBConfigurationError.h"
#include "AMBFileSystem.h"
#include "AMBFilesystemURL.h"
#include "AMBPlugin.h"

class AMBSettings;

/// The iosPersistentFileLocation preference names no known location.
class AMBFilePersistentLocationError : public AMBConfigurationError {
public:
    AMBFilePersistentLocationError();
};

/// The file plugin (service "File"): the page's named, sandboxed file
/// systems over "ambfile:" URLs. The registry of file systems is built once
/// in pluginInitialize and only read afterwards, from the main thread and
/// from background tasks.
class AMBFile : public AMBPlugin {
public:
    explicit AMBFile(std::weak_ptr<AMBWebViewEngineProtocol> engine);

    std::string className() const override { return "AMBFile"; }
    const AMBActionTable& actions() const override;
    /// Registers the "ambfile" URL protocol process-wide and builds the
    /// registry; a bad iosPersistentFileLocation ends the program with the
    /// configuration error's message.
    void pluginInitialize() override;

    /// The most recently initialised file plugin, if it still lives.
    static std::shared_ptr<AMBFile> filePlugin();

    // The registry.

    /// Registers the file systems the preferences ask for, in order:
    /// "temporary", "persistent", "assets-library", then the extras. Throws
    /// AMBFilePersistentLocationError for an unknown persistent location.
    void configureFileSystems(const AMBSettings* settings);
    void registerFilesystem(std::shared_ptr<AMBFileSystem> fileSystem);
    const std::vector<std::shared_ptr<AMBFileSystem>>& fileSystems() const { return m_fileSystems; }
    std::shared_ptr<AMBFileSystem> fileSystemByName(const std::string& name) const;
    std::shared_ptr<AMBFileSystem> filesystemForURL(const AMBFilesystemURL& url) const;
    /// "file://" text maps through the native path; any other text is parsed.
    std::optional<AMBFilesystemURL> fileSystemURLforArg(const std::string& text) const;
    /// The URL of the file system giving the shortest full path (the first
    /// registered on a tie), or nothing when no root holds the path.
    std::optional<AMBFilesystemURL> fileSystemURLforLocalPath(const std::string& path) const;
    std::optional<std::string> filesystemPathForURL(const AMBFilesystemURL& url) const;
    std::optional<platform::Value> makeEntryForPath(const std::string& fullPath, const std::string& fileSystemName, bool isDirectory) const;
    std::optional<platform::Value> makeEntryForLocalURL(const AMBFilesystemURL& url) const;
    std::optional<platform::Value> makeEntryForURL(const platform::URL& url) const;
    /// The entry of a native path (the HTTP plugin's downloads), or nothing.
    std::optional<platform::Value> getDirectoryEntry(const std::string& path, bool isDirectory) const;
    static std::optional<std::string> getMimeTypeFromPath(const std::string& path);
    static std::optional<std::uint64_t> checkFreeDiskSpace(const std::string& path);

    const std::string& rootDocsPath() const { return m_rootDocsPath; }
    const std::string& appLibraryPath() const { return m_appLibraryPath; }
    const std::string& appTempPath() const { return m_appTempPath; }

    // Actions on the registry.
    void requestFileSystem(const AMBCommandRef& command);
    void requestAllFileSystems(const AMBCommandRef& command);
    void requestAllPaths(const AMBCommandRef& command);
    void resolveLocalFileSystemURI(const AMBCommandRef& command);
    void _getLocalFilesystemPath(const AMBCommandRef& command);
    void getFreeDiskSpace(const AMBCommandRef& command);

    // Actions on entries.
    void getFile(const AMBCommandRef& command);
    void getDirectory(const AMBCommandRef& command);
    void getParent(const AMBCommandRef& command);
    void setMetadata(const AMBCommandRef& command);
    void remove(const AMBCommandRef& command);
    void removeRecursively(const AMBCommandRef& command);
    void copyTo(const AMBCommandRef& command);
    void moveTo(const AMBCommandRef& command);
    void getFileMetadata(const AMBCommandRef& command);
    void readEntries(const AMBCommandRef& command);
    void readAsText(const AMBCommandRef& command);
    void readAsDataURL(const AMBCommandRef& command);
    void readAsArrayBuffer(const AMBCommandRef& command);
    void readAsBinaryString(const AMBCommandRef& command);
    void truncate(const AMBCommandRef& command);
    void write(const AMBCommandRef& command);
    void testFileExists(const AMBCommandRef& command);
    void testDirectoryExists(const AMBCommandRef& command);

private:
    /// Sends one command's results from any thread while the plugin lives.
    class Reply {
    public:
        void operator()(const std::shared_ptr<const AMBPluginResult>& result) const;

    private:
        friend class AMBFile;
        std::weak_ptr<AMBPlugin> m_plugin;
        std::weak_ptr<AMBCommandDelegate> m_delegate;
        std::optional<std::string> m_callbackId;
    };

    Reply replyTo(const AMBCommandRef& command) const;
    void send(const AMBCommandRef& command, const std::shared_ptr<const AMBPluginResult>& result) const;
    /// Runs the work on the background queue; the reply answers an
    /// unexpected failure so that the page is never left waiting.
    void runInBackground(const AMBCommandRef& command, std::function<void(const Reply&)> work) const;
    /// The argument's file-system URL (nothing for a missing argument) and
    /// its file system (null when none is registered under its name).
    std::pair<AMBFilesystemURL, std::shared_ptr<AMBFileSystem>> urlAndFileSystem(const AMBCommandRef& command, size_t index) const;
    void copyOrMove(const AMBCommandRef& command, bool copy);
    using ReadAnswer = std::function<std::shared_ptr<AMBPluginResult>(platform::Bytes&& data, const std::optional<std::string>& mimeType)>;
    /// Reads bytes `start` to `end` in the background and answers with
    /// `answer`, or with the read's file error code.
    void readInBackground(const AMBCommandRef& command, AMBFilesystemURL url, std::shared_ptr<AMBFileSystem> fileSystem,
        std::int64_t start, std::int64_t end, ReadAnswer answer);
    /// The same for a command whose arguments are (URL, start, end); an
    /// unknown file system answers not found.
    void readRangeOfArguments(const AMBCommandRef& command, ReadAnswer answer);
    void registerExtraFileSystems(const std::string& list);

    std::vector<std::shared_ptr<AMBFileSystem>> m_fileSystems;
    std::string m_rootDocsPath;
    std::string m_appLibraryPath;
    std::string m_appTempPath;
};
