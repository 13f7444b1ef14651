/*
 * Read-only file system whose entries stand for photo library assets. Entries are built from the
 * path alone, with no library lookup. Only readFileAtURL and getFileMetadataForURL consult the
 * library. They turn the file-system URL into an "assets-library:" URL and answer through the
 * callbacks of the library's asynchronous lookup. Every other operation answers at once with a
 * fixed error result.
 */
#include "AMBAssetLibraryFilesystem.h"

#include "AMBFileError.h"
#include "AMBFilePaths.h"
#include "AMBLocalFilesystem.h"
#include "Platform/Log.h"
#include "Platform/PhotoLibrary.h"

using platform::PhotoLibrary;
using platform::Value;

namespace {

std::shared_ptr<AMBPluginResult> malformed(const char* message)
{
    // Unsupported operations answer with the malformed-URL status and a text naming the operation.
    return AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_MALFORMED_URL_EXCEPTION, message);
}

} // namespace

AMBAssetLibraryFilesystem::AMBAssetLibraryFilesystem(std::string name, std::shared_ptr<PhotoLibrary> library)
    : AMBFileSystem(std::move(name))
    , m_library(std::move(library))
{
}

std::shared_ptr<PhotoLibrary> AMBAssetLibraryFilesystem::library() const
{
    // Resolved on each call rather than stored at construction.
    return m_library ? m_library : PhotoLibrary::shared();
}

std::optional<platform::URL> AMBAssetLibraryFilesystem::assetLibraryURLForLocalURL(const AMBFilesystemURL& url)
{
    // A file-system URL without a parsed URL cannot be translated.
    if (!url.url())
        return std::nullopt;
    // A URL of any other scheme, such as one already in "assets-library:" form, is returned
    // unchanged.
    if (url.url()->scheme() != kAMBFilesystemURLPrefix)
        return url.url();
    constexpr size_t prefixLength = std::string_view("ambfile://localhost/assets-library").size();
    const std::string& text = url.url()->absoluteString();
    return platform::URL::parse("assets-library:/" + (text.size() > prefixLength ? text.substr(prefixLength) : std::string()));
}

Value AMBAssetLibraryFilesystem::makeEntryForPath(const std::string& fullPath, bool isDirectory)
{
    // Only the fullPath of a directory gains the trailing slash; the name is taken from the path
    // as given.
    std::string entryPath = isDirectory && !fullPath.ends_with('/') ? fullPath + "/" : fullPath;
    // The path is percent-encoded before parsing; if parsing still fails, nativeURL is an empty
    // string.
    auto nativeURL = platform::URL::parse(AMBPercentEncodeURLText("assets-library:/" + fullPath));
    return Value {
        { "isFile", !isDirectory },
        { "isDirectory", isDirectory },
        { "fullPath", entryPath },
        // The query stays in the name: it is what tells assets apart.
        { "name", AMBLastPathComponent(fullPath) },
        { "filesystemName", name() },
        { "nativeURL", nativeURL ? transformed(*nativeURL).absoluteString() : std::string() },
    };
}

std::optional<Value> AMBAssetLibraryFilesystem::makeEntryForLocalURL(const AMBFilesystemURL& url)
{
    // Without a full path there is no entry, which entryForLocalURI reports as not found.
    if (!url.fullPath())
        return std::nullopt;
    return makeEntryForPath(*url.fullPath(), false);
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::entryForLocalURI(const AMBFilesystemURL& url)
{
    // No existence check: the library is only asked when the item is read.
    auto entry = makeEntryForLocalURL(url);
    if (!entry)
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    return AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK, std::move(*entry));
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::getFileForURL(const AMBFilesystemURL&, const std::string&, const Value&)
{
    return malformed("getFile not supported for assets-library URLs.");
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::getParentForURL(const AMBFilesystemURL&)
{
    return AMBFileIOError(AMBFileError::NOT_READABLE_ERR);
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::setMetadataForURL(const AMBFilesystemURL&, const Value&)
{
    // A bare error status, with no file error code, unlike the other refusals.
    return AMBPluginResult::resultWithStatus(AMBCommandStatus_ERROR);
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::removeFileAtURL(const AMBFilesystemURL&)
{
    return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::recursiveRemoveFileAtURL(const AMBFilesystemURL&)
{
    return malformed("removeRecursively not supported for assets-library URLs.");
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::readEntriesAtURL(const AMBFilesystemURL&)
{
    return malformed("readEntries not supported for assets-library URLs.");
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::truncateFileAtURL(const AMBFilesystemURL&, std::uint64_t)
{
    return AMBFileIOError(AMBFileError::NO_MODIFICATION_ALLOWED_ERR);
}

AMBFileSystem::Result AMBAssetLibraryFilesystem::writeToFileAtURL(const AMBFilesystemURL&, std::span<const std::uint8_t>, bool)
{
    return AMBFileIOError(AMBFileError::NO_MODIFICATION_ALLOWED_ERR);
}

void AMBAssetLibraryFilesystem::copyFileToURL(const AMBFilesystemURL&, const std::string&,
    const std::shared_ptr<AMBFileSystem>&, const AMBFilesystemURL&, bool, ResultCallback callback)
{
    // The refusal arrives through the callback, synchronously.
    callback(AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR));
}

std::optional<std::string> AMBAssetLibraryFilesystem::filesystemPathForURL(const AMBFilesystemURL& url)
{
    if (!url.url())
        return std::nullopt;
    // An "assets-library:" URL uses its own path; any other uses the full path, or an empty string
    // when there is none.
    std::string path = url.url()->scheme() == kAMBAssetsLibraryScheme ? url.url()->path() : url.fullPath().value_or("");
    // Example: "/asset/" becomes "/asset"; an empty path stays empty.
    if (path.ends_with('/'))
        path.pop_back();
    return path;
}

void AMBAssetLibraryFilesystem::readFileAtURL(const AMBFilesystemURL& url, std::int64_t start, std::int64_t end,
    ReadCallback callback)
{
    auto assetURL = assetLibraryURLForLocalURL(url);
    if (!assetURL) {
        // An untranslatable URL is reported as missing without asking the library.
        callback(std::nullopt, std::nullopt, AMBFileError::NOT_FOUND_ERR);
        return;
    }
    // The library answers through one of two callbacks: a lookup result, possibly empty, or an
    // error.
    library()->assetForURL(*assetURL,
        [start, end, callback](std::optional<PhotoLibrary::Asset> asset) {
            if (!asset) {
                callback(std::nullopt, std::nullopt, AMBFileError::NOT_FOUND_ERR);
                return;
            }
            // As for local files, the length counts from the start as given;
            // unsigned arithmetic keeps the difference exact for any start.
            std::uint64_t offset = start > 0 ? std::uint64_t(start) : 0;
            std::uint64_t length = end > start ? std::uint64_t(end) - std::uint64_t(start) : asset->size;
            auto bytes = PhotoLibrary::readBytes(*asset, offset, length);
            if (!bytes) {
                // The file went away after the lookup, or became unreadable.
                platform::log("Error: " + bytes.error().description);
                // Only a missing file maps to NOT_FOUND_ERR; any other read error becomes
                // SECURITY_ERR.
                bool missing = bytes.error().kind == platform::FileErrorKind::NoSuchFile;
                callback(std::nullopt, std::nullopt, missing ? AMBFileError::NOT_FOUND_ERR : AMBFileError::SECURITY_ERR);
                return;
            }
            // The MIME type comes from the asset's file name, not from the requested URL.
            callback(std::move(bytes).value(), AMBLocalFilesystem::getMimeTypeFromPath(asset->fileName), AMBFileError::NO_ERROR);
        },
        [callback](const platform::Error& error) {
            platform::log("Error: " + error.localizedDescription);
            // Errors from the library lookup are reported as SECURITY_ERR, after logging.
            callback(std::nullopt, std::nullopt, AMBFileError::SECURITY_ERR);
        });
}

void AMBAssetLibraryFilesystem::getFileMetadataForURL(const AMBFilesystemURL& url, ResultCallback callback)
{
    auto assetURL = assetLibraryURLForLocalURL(url);
    if (!assetURL) {
        callback(AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    // Copied before the asynchronous lookup, since the caller's URL object need not outlive this
    // call.
    std::string fullPath = url.fullPath().value_or("");
    library()->assetForURL(*assetURL,
        [fullPath, callback](std::optional<PhotoLibrary::Asset> asset) {
            if (!asset) {
                callback(AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
                return;
            }
            auto mimeType = AMBLocalFilesystem::getMimeTypeFromPath(asset->fileName);
            callback(AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK, Value {
                { "size", asset->size },
                { "fullPath", fullPath },
                { "name", asset->fileName },
                { "type", mimeType ? Value(*mimeType) : Value() },
                { "lastModifiedDate", asset->date },
            }));
        },
        [callback](const platform::Error& error) {
            // Unlike a read, a failed metadata lookup answers with the IO exception status and the
            // library's message.
            callback(AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_IO_EXCEPTION, error.localizedDescription));
        });
}
