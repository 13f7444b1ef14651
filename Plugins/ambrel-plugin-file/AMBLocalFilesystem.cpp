/*
 * Backs a plugin file system with a directory tree on the device. Full paths like "/a/b" map to
 * native paths under the root and back again, and entry records and results are built from that
 * mapping. Every operation first turns the URL's full path into a native path, then asks the file
 * manager about it and answers with a plugin result. Nothing changes after construction.
 */
#include "AMBLocalFilesystem.h"

#include "AMBFileError.h"
#include "AMBFilePaths.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"

using platform::FileManager;
using platform::Value;

namespace {

bool valueForKeyIsNumber(const Value& dictionary, const char* key)
{
    if (!dictionary.is_object())
        return false;
    auto found = dictionary.find(key);
    return found != dictionary.end() && (found->is_number() || found->is_boolean());
}

/// The number's truth value, as flags sent as 0/1 or false/true read.
bool flag(const Value& options, const char* key)
{
    if (!valueForKeyIsNumber(options, key))
        return false;
    const Value& value = options.at(key);
    return value.is_boolean() ? value.get<bool>() : value.get<double>() != 0;
}

std::shared_ptr<AMBPluginResult> okWithEntry(Value entry)
{
    return AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK, std::move(entry));
}

} // namespace

AMBLocalFilesystem::AMBLocalFilesystem(std::string name, std::string root)
    : AMBFileSystem(std::move(name))
    , m_root(std::move(root))
    , m_rootPrefix(m_root)
{
    // Root "/data/docs/" becomes "/data/docs", and root "/" becomes "". Joining a full path to the
    // prefix then never doubles the slash.
    while (m_rootPrefix.ends_with('/'))
        m_rootPrefix.pop_back();
}

std::string AMBLocalFilesystem::filesystemPathForFullPath(std::string_view fullPath) const
{
    // With root "/data/docs", the full path "/a/b/" becomes "/data/docs/a/b". The full path ""
    // under root "/" becomes "/".
    std::string path = AMBStripQueryParametersFromPath(fullPath);
    std::string native = m_rootPrefix;
    if (!path.empty() && !path.starts_with('/'))
        native += '/';
    native += path;
    if (native.empty())
        return "/";
    if (native.size() > 1 && native.ends_with('/'))
        native.pop_back();
    return native;
}

std::optional<std::string> AMBLocalFilesystem::fullPathForFileSystemPath(std::string_view path) const
{
    // Per component: "/docs-old/a" is not inside the root "/docs".
    if (path == m_rootPrefix)
        return std::string();
    // With root "/data/docs", "/data/docs/a" gives "/a". With root "/" (prefix ""), any absolute
    // path maps to itself.
    if (path.size() > m_rootPrefix.size() && path.starts_with(m_rootPrefix) && path[m_rootPrefix.size()] == '/')
        return std::string(path.substr(m_rootPrefix.size()));
    return std::nullopt;
}

AMBFilesystemURL AMBLocalFilesystem::URLforFullPath(std::string_view fullPath) const
{
    std::string text = std::string(kAMBFilesystemURLPrefix) + "://localhost/" + name();
    if (!fullPath.starts_with('/'))
        text += '/';
    text += fullPath;
    // The text is escaped, then parsed back, so the result's full path is the decoded path. "a b"
    // under "persistent" comes back as "/a b". Text that does not parse gives a URL with no full
    // path, which callers check.
    return AMBFilesystemURL::fileSystemURLWithString(AMBPercentEncodeURLText(text));
}

std::optional<std::string> AMBLocalFilesystem::filesystemPathForURL(const AMBFilesystemURL& url)
{
    if (!url.fullPath())
        return std::nullopt;
    return filesystemPathForFullPath(*url.fullPath());
}

std::optional<AMBFilesystemURL> AMBLocalFilesystem::URLforFilesystemPath(const std::string& path)
{
    auto fullPath = fullPathForFileSystemPath(path);
    if (!fullPath)
        return std::nullopt;
    return URLforFullPath(*fullPath);
}

Value AMBLocalFilesystem::makeEntryForPath(const std::string& fullPath, bool isDirectory)
{
    // Directories get a trailing "/" in fullPath, so "/a" as a directory is reported as "/a/". The
    // native URL drops that slash through filesystemPathForFullPath before the transformer is
    // applied.
    std::string entryPath = isDirectory && !fullPath.ends_with('/') ? fullPath + "/" : fullPath;
    auto nativeURL = transformed(platform::URL::fileURLWithPath(filesystemPathForFullPath(entryPath)));
    return Value {
        { "isFile", !isDirectory },
        { "isDirectory", isDirectory },
        { "fullPath", entryPath },
        { "name", AMBLastPathComponent(AMBStripQueryParametersFromPath(fullPath)) },
        { "filesystemName", name() },
        { "nativeURL", nativeURL.absoluteString() },
    };
}

std::optional<Value> AMBLocalFilesystem::makeEntryForLocalURL(const AMBFilesystemURL& url)
{
    if (!url.fullPath())
        return std::nullopt;
    // Only existence and kind are read; an item the file manager cannot see is described as
    // nothing.
    auto status = FileManager::statusAtPath(filesystemPathForFullPath(*url.fullPath()));
    if (!status.exists)
        return std::nullopt;
    return makeEntryForPath(*url.fullPath(), status.isDirectory);
}

AMBFileSystem::Result AMBLocalFilesystem::entryForLocalURI(const AMBFilesystemURL& url)
{
    if (auto entry = makeEntryForLocalURL(url))
        return okWithEntry(std::move(*entry));
    return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
}

AMBFileSystem::Result AMBLocalFilesystem::getFileForURL(const AMBFilesystemURL& base, const std::string& requestedPath,
    const Value& options)
{
    // An absent or non-dictionary options value leaves every flag false, which is a plain lookup
    // of an existing file.
    bool create = flag(options, "create");
    bool exclusive = flag(options, "exclusive");
    bool getDir = flag(options, "getDir");

    if (requestedPath.find(':') != std::string::npos)
        return AMBFileIOError(AMBFileError::ENCODING_ERR);

    // The requested path is joined to the base's full path and normalised before it goes through
    // the URL. A base of "/a" and a request of "../b" are handed to AMBNormalizePath as one path.
    std::string combined = AMBPathByAppendingPathComponent(base.fullPath().value_or(""), requestedPath);
    AMBFilesystemURL url = URLforFullPath(AMBNormalizePath(combined));
    if (!url.fullPath())
        return AMBFileIOError(AMBFileError::ENCODING_ERR);
    std::string path = filesystemPathForFullPath(*url.fullPath());
    auto status = FileManager::statusAtPath(path);

    // The checks run in this order. An existing item of the other kind is refused unless create is
    // set. A missing item needs create. An existing item with create and exclusive fails. Only a
    // missing item is created.
    if (status.exists && !create && status.isDirectory != getDir)
        return AMBFileIOError(AMBFileError::TYPE_MISMATCH_ERR);
    if (!status.exists && !create)
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    if (status.exists && create && exclusive)
        return AMBFileIOError(AMBFileError::PATH_EXISTS_ERR);
    if (!status.exists) {
        if (getDir) {
            // The directory is created without its parents, so a missing parent makes this fail
            // with ABORT_ERR.
            if (auto error = FileManager::createDirectory(path, false)) {
                platform::log("error creating directory: " + error->description);
                return AMBFileIOError(AMBFileError::ABORT_ERR);
            }
        } else if (FileManager::createFile(path)) {
            return AMBFileIOError(AMBFileError::ABORT_ERR);
        }
    }
    return okWithEntry(makeEntryForPath(*url.fullPath(), getDir));
}

AMBFileSystem::Result AMBLocalFilesystem::getParentForURL(const AMBFilesystemURL& url)
{
    if (!url.fullPath() || !url.url())
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    // The root is its own parent. Otherwise ".../persistent/a/b" goes to ".../persistent/a/" (full
    // path "/a"), and ".../persistent/a" goes to the root, full path "".
    AMBFilesystemURL parent = url.fullPath()->empty()
        ? url
        : AMBFilesystemURL::fileSystemURLWithURL(url.url()->URLByDeletingLastPathComponent());
    if (!parent.fullPath())
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    auto status = FileManager::statusAtPath(filesystemPathForFullPath(*parent.fullPath()));
    if (!status.exists)
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    return okWithEntry(makeEntryForPath(*parent.fullPath(), status.isDirectory));
}

AMBFileSystem::Result AMBLocalFilesystem::setMetadataForURL(const AMBFilesystemURL& url, const Value& metadata)
{
    // The key must hold a number or boolean; anything else, or a URL without a full path, answers
    // a plain error.
    if (!valueForKeyIsNumber(metadata, "com.apple.MobileBackup") || !url.fullPath())
        return AMBPluginResult::resultWithStatus(AMBCommandStatus_ERROR);
    bool excluded = flag(metadata, "com.apple.MobileBackup");
    // A non-empty answer from the file manager is taken as failure; the flag's truth value chooses
    // exclusion or inclusion.
    if (FileManager::setExcludedFromBackup(filesystemPathForFullPath(*url.fullPath()), excluded))
        return AMBPluginResult::resultWithStatus(AMBCommandStatus_ERROR);
    return AMBPluginResult::resultWithStatus(AMBCommandStatus_OK);
}

AMBFileSystem::Result AMBLocalFilesystem::removeFileAtURL(const AMBFilesystemURL& url)
{
    if (!url.fullPath())
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    std::string path = filesystemPathForFullPath(*url.fullPath());
    // A dangling link is still an item that can be removed.
    if (!FileManager::itemExistsAtPath(path))
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    // Only a directory with members is refused. One whose contents cannot be listed goes on to
    // removal, and the file manager's answer decides.
    if (FileManager::statusAtPath(path).isDirectory) {
        auto members = FileManager::contentsOfDirectory(path);
        if (members && !members.value().empty())
            return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
    }
    return doRemove(path);
}

AMBFileSystem::Result AMBLocalFilesystem::recursiveRemoveFileAtURL(const AMBFilesystemURL& url)
{
    if (!url.fullPath())
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    return doRemove(filesystemPathForFullPath(*url.fullPath()));
}

AMBFileSystem::Result AMBLocalFilesystem::doRemove(const std::string& path)
{
    try {
        auto error = FileManager::removeItem(path);
        if (!error)
            return AMBPluginResult::resultWithStatus(AMBCommandStatus_OK);
        // The file manager's failure kind is mapped to a file error code. A kind with no mapping
        // answers ABORT_ERR.
        int code = AMBFileErrorForFailure(AMBFileOperation::Remove, error->kind);
        platform::log("error removing filesystem entry at " + path + ": " + error->description);
        return AMBFileIOError(code != AMBFileError::NO_ERROR ? code : int(AMBFileError::ABORT_ERR));
    } catch (const std::exception&) {
        // Allocation failures while walking a large tree.
        return AMBFileStatusError(AMBFileError::SYNTAX_ERR);
    }
}

AMBFileSystem::Result AMBLocalFilesystem::readEntriesAtURL(const AMBFilesystemURL& url)
{
    if (!url.fullPath())
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    std::string path = filesystemPathForFullPath(*url.fullPath());
    // A path that cannot be listed, missing or not a directory, answers NOT_FOUND.
    auto names = FileManager::contentsOfDirectory(path);
    if (!names)
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    Value entries = Value::array();
    for (const auto& member : names.value()) {
        std::string memberPath = AMBPathByAppendingPathComponent(path, member);
        // A member is normally placed by mapping its native path back under the root. If that
        // mapping fails, its name is joined to the URL's full path, with the query stripped first.
        auto fullPath = fullPathForFileSystemPath(memberPath)
                            .value_or(AMBPathByAppendingPathComponent(AMBStripQueryParametersFromPath(*url.fullPath()), member));
        // Each member is checked on its own. An item whose status cannot be read is listed as a
        // file.
        entries.push_back(makeEntryForPath(fullPath, FileManager::statusAtPath(memberPath).isDirectory));
    }
    return AMBPluginResult::resultWithStatusMessageAsArray(AMBCommandStatus_OK, std::move(entries));
}
