#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "AMBFilesystemURL.h"
#include "AMBPluginResult.h"
#include "Platform/URL.h"
#include "Platform/Value.h"

/// What every file system of the file plugin offers. Operations answer with
/// a plugin result ready for the page: OK with an entry record
/// {"isFile", "isDirectory", "fullPath", "name", "filesystemName",
/// "nativeURL"} unless said otherwise, or an error with a file error code.
/// A file system holds no state that changes after registration, so its
/// operations may run on any thread. Always made with std::make_shared:
/// asynchronous operations keep the file system alive until they answer.
class AMBFileSystem : public std::enable_shared_from_this<AMBFileSystem> {
public:
    using Result = std::shared_ptr<AMBPluginResult>;
    using ResultCallback = std::function<void(Result)>;
    /// Bytes (or nothing), the MIME type (or nothing) and a file error code,
    /// 0 when the read succeeded.
    using ReadCallback = std::function<void(std::optional<platform::Bytes> data, std::optional<std::string> mimeType, int errorCode)>;
    using URLTransformer = std::function<platform::URL(const platform::URL&)>;

    virtual ~AMBFileSystem() = default;

    virtual Result entryForLocalURI(const AMBFilesystemURL& url) = 0;
    /// `options` is a dictionary with "create", "exclusive", "getDir", or null.
    virtual Result getFileForURL(const AMBFilesystemURL& base, const std::string& requestedPath, const platform::Value& options) = 0;
    virtual Result getParentForURL(const AMBFilesystemURL& url) = 0;
    virtual Result setMetadataForURL(const AMBFilesystemURL& url, const platform::Value& metadata) = 0;
    virtual Result removeFileAtURL(const AMBFilesystemURL& url) = 0;
    virtual Result recursiveRemoveFileAtURL(const AMBFilesystemURL& url) = 0;
    virtual Result readEntriesAtURL(const AMBFilesystemURL& url) = 0;
    virtual Result truncateFileAtURL(const AMBFilesystemURL& url, std::uint64_t position) = 0;
    virtual Result writeToFileAtURL(const AMBFilesystemURL& url, std::span<const std::uint8_t> data, bool append) = 0;
    /// Copies (or moves) the source into the destination directory under
    /// the new name. The callback is called exactly once, now or later.
    virtual void copyFileToURL(const AMBFilesystemURL& destination, const std::string& newName,
        const std::shared_ptr<AMBFileSystem>& sourceFileSystem, const AMBFilesystemURL& source, bool copy,
        ResultCallback callback) = 0;
    /// Reads bytes [start, end); a negative end reads to the end of the file.
    virtual void readFileAtURL(const AMBFilesystemURL& url, std::int64_t start, std::int64_t end, ReadCallback callback) = 0;
    /// Answers OK with {"fullPath", "type", "name", "size", "lastModifiedDate"}.
    virtual void getFileMetadataForURL(const AMBFilesystemURL& url, ResultCallback callback) = 0;
    /// Null when the item cannot be described.
    virtual std::optional<platform::Value> makeEntryForLocalURL(const AMBFilesystemURL& url) = 0;
    virtual platform::Value makeEntryForPath(const std::string& fullPath, bool isDirectory) = 0;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const URLTransformer& urlTransformer() const { return m_urlTransformer; }
    void setUrlTransformer(URLTransformer transformer) { m_urlTransformer = std::move(transformer); }

    /// Optional: the path the URL stands for on this file system, or nothing
    /// (a file system without native paths answers nothing for every URL).
    virtual std::optional<std::string> filesystemPathForURL(const AMBFilesystemURL&) { return std::nullopt; }
    /// Optional: the URL of a native path under this file system's root.
    virtual std::optional<AMBFilesystemURL> URLforFilesystemPath(const std::string&) { return std::nullopt; }

protected:
    explicit AMBFileSystem(std::string name)
        : m_name(std::move(name))
    {
    }

    /// The URL after the transformer, when one is set.
    platform::URL transformed(const platform::URL& url) const { return m_urlTransformer ? m_urlTransformer(url) : url; }

private:
    std::string m_name;
    URLTransformer m_urlTransformer;
};
