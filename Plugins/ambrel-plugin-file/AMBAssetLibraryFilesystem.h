#pragma once

#include <memory>

#include "AMBFileSystem.h"

namespace platform {
class PhotoLibrary;
}

/// The read-only "assets-library" file system over the photo library.
/// Items are addressed by "assets-library://asset/asset.JPG?id=..&ext=JPG"
/// or by "ambfile://localhost/assets-library/asset/asset.JPG?id=..&ext=JPG";
/// both have the full path "/asset/asset.JPG?id=..&ext=JPG". Reads and
/// metadata answer from the library's thread; every change is refused.
class AMBAssetLibraryFilesystem : public AMBFileSystem {
public:
    /// The library is asked anew on every request (PhotoLibrary::shared
    /// unless one is given), so a folder the host sets later is honoured.
    explicit AMBAssetLibraryFilesystem(std::string name, std::shared_ptr<platform::PhotoLibrary> library = nullptr);

    Result entryForLocalURI(const AMBFilesystemURL& url) override;
    Result getFileForURL(const AMBFilesystemURL& base, const std::string& requestedPath, const platform::Value& options) override;
    Result getParentForURL(const AMBFilesystemURL& url) override;
    Result setMetadataForURL(const AMBFilesystemURL& url, const platform::Value& metadata) override;
    Result removeFileAtURL(const AMBFilesystemURL& url) override;
    Result recursiveRemoveFileAtURL(const AMBFilesystemURL& url) override;
    Result readEntriesAtURL(const AMBFilesystemURL& url) override;
    Result truncateFileAtURL(const AMBFilesystemURL& url, std::uint64_t position) override;
    Result writeToFileAtURL(const AMBFilesystemURL& url, std::span<const std::uint8_t> data, bool append) override;
    void copyFileToURL(const AMBFilesystemURL& destination, const std::string& newName,
        const std::shared_ptr<AMBFileSystem>& sourceFileSystem, const AMBFilesystemURL& source, bool copy,
        ResultCallback callback) override;
    void readFileAtURL(const AMBFilesystemURL& url, std::int64_t start, std::int64_t end, ReadCallback callback) override;
    void getFileMetadataForURL(const AMBFilesystemURL& url, ResultCallback callback) override;
    std::optional<platform::Value> makeEntryForLocalURL(const AMBFilesystemURL& url) override;
    platform::Value makeEntryForPath(const std::string& fullPath, bool isDirectory) override;
    std::optional<std::string> filesystemPathForURL(const AMBFilesystemURL& url) override;

    /// The "assets-library:" URL of a file-system URL of this file system.
    static std::optional<platform::URL> assetLibraryURLForLocalURL(const AMBFilesystemURL& url);

private:
    std::shared_ptr<platform::PhotoLibrary> library() const;

    std::shared_ptr<platform::PhotoLibrary> m_library;
};
