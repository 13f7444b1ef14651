#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "AMBFileSystem.h"

/// A file system over a native directory: "temporary", "persistent" and the
/// extra ones ("library", "documents", "root"...). The full path of an item
/// is its path below the root; a query tail ("?...") a URL carried is cut
/// off before any file access.
class AMBLocalFilesystem : public AMBFileSystem {
public:
    /// The root is not checked for existence.
    AMBLocalFilesystem(std::string name, std::string root);

    const std::string& fsRoot() const { return m_root; }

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
    std::optional<AMBFilesystemURL> URLforFilesystemPath(const std::string& path) override;

    /// The native path of a full path: the root joined with the query-free
    /// path, without a final "/".
    std::string filesystemPathForFullPath(std::string_view fullPath) const;
    /// The full path of a native path under the root, or nothing for a path
    /// outside it.
    std::optional<std::string> fullPathForFileSystemPath(std::string_view path) const;
    /// The file-system URL of a full path, escaped as URL text.
    AMBFilesystemURL URLforFullPath(std::string_view fullPath) const;

    /// The MIME type for the path's extension, with fallbacks for audio and
    /// style sheets; nothing when there is none.
    static std::optional<std::string> getMimeTypeFromPath(const std::optional<std::string>& path);
    /// Nothing when no item exists at the path; else its extension's MIME
    /// type, or "application/octet-stream".
    static std::optional<std::string> mimeTypeForFileAtPath(const std::string& path);

private:
    Result doRemove(const std::string& path);
    void copyFromOtherFileSystem(const std::shared_ptr<AMBFileSystem>& sourceFileSystem, const AMBFilesystemURL& source,
        const std::string& newPath, const std::string& newFullPath, ResultCallback callback);
    Result copyOrMoveLocal(const std::string& sourcePath, const std::string& newPath, const std::string& newFullPath,
        bool copy);

    std::string m_root;
    /// The root without its trailing "/": "" for "/".
    std::string m_rootPrefix;
};
