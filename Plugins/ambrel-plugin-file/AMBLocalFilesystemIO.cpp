// Reading, writing, truncating and describing files of a local file system.
#include "AMBLocalFilesystem.h"

#include "AMBFileError.h"
#include "AMBFilePaths.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"
#include "Platform/MimeTypes.h"

using platform::FileManager;
using platform::mimeTypeForExtension;
using platform::Value;

// Tries the platform table first, then substring matches on the extension. An extension the table
// lacks but that contains "wav", such as "wave", still gives audio/wav. An absent path gives
// nothing.
std::optional<std::string> AMBLocalFilesystem::getMimeTypeFromPath(const std::optional<std::string>& path)
{
    if (!path)
        return std::nullopt;
    std::string extension = AMBPathExtension(*path);
    if (auto mimeType = mimeTypeForExtension(extension))
        return mimeType;
    if (extension.find("wav") != std::string::npos)
        return "audio/wav";
    if (extension.find("css") != std::string::npos)
        return "text/css";
    return std::nullopt;
}

// Unlike getMimeTypeFromPath, it checks the disk and has no wav or css fallbacks. An existing item
// with an unknown extension is application/octet-stream.
std::optional<std::string> AMBLocalFilesystem::mimeTypeForFileAtPath(const std::string& path)
{
    if (!FileManager::itemExistsAtPath(path))
        return std::nullopt;
    return mimeTypeForExtension(AMBPathExtension(path)).value_or("application/octet-stream");
}

AMBFileSystem::Result AMBLocalFilesystem::truncateFileAtURL(const AMBFilesystemURL& url, std::uint64_t position)
{
    // With no full path, a failed result is built so that this case falls into the same offset-0
    // answer below.
    auto offset = url.fullPath() ? FileManager::truncateFile(filesystemPathForFullPath(*url.fullPath()), position)
                                 : platform::FileResult<std::uint64_t>(platform::FileError {});
    // A file that cannot be opened for writing is answered as offset 0.
    return AMBPluginResult::resultWithStatusMessageAsNSInteger(AMBCommandStatus_OK,
        offset ? std::int64_t(offset.value()) : 0);
}

AMBFileSystem::Result AMBLocalFilesystem::writeToFileAtURL(const AMBFilesystemURL& url,
    std::span<const std::uint8_t> data, bool append)
{
    // A URL without a full path is refused before the data is looked at.
    if (!url.fullPath())
        return AMBFileStatusError(AMBFileError::INVALID_MODIFICATION_ERR);
    // Empty data is answered with 0, as a double unlike the integer count below, without touching
    // the file, so no file is created.
    if (data.empty())
        return AMBPluginResult::resultWithStatusMessageAsDouble(AMBCommandStatus_OK, 0);
    auto written = FileManager::writeFile(filesystemPathForFullPath(*url.fullPath()), data.data(), data.size(), append);
    // A write that reports 0 bytes for non-empty data counts as failure.
    if (!written || written.value() == 0)
        return AMBFileStatusError(AMBFileError::INVALID_MODIFICATION_ERR);
    return AMBPluginResult::resultWithStatusMessageAsNSInteger(AMBCommandStatus_OK, std::int64_t(written.value()));
}

void AMBLocalFilesystem::readFileAtURL(const AMBFilesystemURL& url, std::int64_t start, std::int64_t end,
    ReadCallback callback)
{
    std::string path = filesystemPathForFullPath(url.fullPath().value_or(""));
    std::string mimeType = getMimeTypeFromPath(path).value_or("*/*");
    if (!url.fullPath()) {
        callback(std::nullopt, mimeType, AMBFileError::NOT_FOUND_ERR);
        return;
    }

    // The length counts from the start as given, also when that start is
    // negative and the read begins at 0; an end before the start reads
    // nothing.
    std::optional<std::uint64_t> length;
    // A negative end leaves the length open, reading to the file's end, and so does a difference
    // that overflows. For example, start -5 and end 10 give length 15 read from offset 0, while
    // start 10 and end 4 give length 0.
    if (end >= 0) {
        std::int64_t difference;
        if (__builtin_sub_overflow(end, start, &difference))
            length = std::nullopt;
        else
            length = std::uint64_t(std::max<std::int64_t>(difference, 0));
    }
    // A negative start is clamped to offset 0 only here, after the length was taken from it.
    auto bytes = FileManager::readRange(path, start > 0 ? std::uint64_t(start) : 0, length);
    if (!bytes) {
        // Also a directory: it has no bytes to read.
        callback(std::nullopt, mimeType, AMBFileError::NOT_FOUND_ERR);
        return;
    }
    callback(std::move(bytes).value(), std::move(mimeType), AMBFileError::NO_ERROR);
}

void AMBLocalFilesystem::getFileMetadataForURL(const AMBFilesystemURL& url, ResultCallback callback)
{
    if (!url.fullPath()) {
        callback(AMBFileStatusError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    std::string path = filesystemPathForFullPath(*url.fullPath());
    auto attributes = FileManager::attributesOfItem(path);
    if (!attributes) {
        const auto& error = attributes.error();
        platform::log("error getting metadata: " + error.description);
        // Error kinds that the mapping does not turn into a file error fall back to ABORT_ERR.
        int code = AMBFileErrorForFailure(AMBFileOperation::Metadata, error.kind);
        callback(AMBFileStatusError(code != AMBFileError::NO_ERROR ? code : int(AMBFileError::ABORT_ERR)));
        return;
    }
    // Only regular files report their byte size; directories and other items report 0.
    Value metadata {
        { "fullPath", *url.fullPath() },
        { "name", AMBLastPathComponent(path) },
        { "size", attributes.value().isRegularFile ? attributes.value().size : std::uint64_t(0) },
        { "lastModifiedDate", attributes.value().modificationDate },
    };
    auto mimeType = mimeTypeForFileAtPath(path);
    // "type" is a null value when mimeTypeForFileAtPath finds no item at the path.
    metadata["type"] = mimeType ? Value(*mimeType) : Value();
    callback(AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK, std::move(metadata)));
}
