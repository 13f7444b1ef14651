// The file plugin's actions on the registry as a whole, and its action table.
#include "AMBFile.h"

#include "AMBFileArguments.h"
#include "AMBFileError.h"
#include "Platform/AppContainer.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"

using platform::FileManager;
using platform::Value;

const AMBActionTable& AMBFile::actions() const
{
    // The table is a function-local static, built on the first call and shared by every instance;
    // it maps each page action name to its member function.
    static const auto table = AMBActionTable::of<AMBFile>({
        { "requestFileSystem", &AMBFile::requestFileSystem },
        { "requestAllFileSystems", &AMBFile::requestAllFileSystems },
        { "requestAllPaths", &AMBFile::requestAllPaths },
        { "resolveLocalFileSystemURI", &AMBFile::resolveLocalFileSystemURI },
        { "_getLocalFilesystemPath", &AMBFile::_getLocalFilesystemPath },
        { "getFreeDiskSpace", &AMBFile::getFreeDiskSpace },
        { "getFile", &AMBFile::getFile },
        { "getDirectory", &AMBFile::getDirectory },
        { "getParent", &AMBFile::getParent },
        { "setMetadata", &AMBFile::setMetadata },
        { "remove", &AMBFile::remove },
        { "removeRecursively", &AMBFile::removeRecursively },
        { "copyTo", &AMBFile::copyTo },
        { "moveTo", &AMBFile::moveTo },
        { "getFileMetadata", &AMBFile::getFileMetadata },
        { "readEntries", &AMBFile::readEntries },
        { "readAsText", &AMBFile::readAsText },
        { "readAsDataURL", &AMBFile::readAsDataURL },
        { "readAsArrayBuffer", &AMBFile::readAsArrayBuffer },
        { "readAsBinaryString", &AMBFile::readAsBinaryString },
        { "truncate", &AMBFile::truncate },
        { "write", &AMBFile::write },
        { "testFileExists", &AMBFile::testFileExists },
        { "testDirectoryExists", &AMBFile::testDirectoryExists },
    });
    return table;
}

void AMBFile::requestFileSystem(const AMBCommandRef& command)
{
    // The type is an index into the file systems in their registration order; a missing argument
    // selects the first one.
    std::int64_t type = AMBFileInt64Argument(*command, 0, 0);
    std::int64_t size = AMBFileInt64Argument(*command, 1, 0);
    if (type < 0 || std::uint64_t(type) >= m_fileSystems.size()) {
        platform::log("No filesystem of type requested");
        // An out-of-range type answers with the plain error status rather than the IO status.
        send(command, AMBFileStatusError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    // Compared as unsigned numbers: a negative size exceeds any free space.
    auto freeSpace = checkFreeDiskSpace(m_rootDocsPath);
    // When free space cannot be measured, the quota check is skipped and any size is accepted.
    if (freeSpace && *freeSpace < std::uint64_t(size)) {
        send(command, AMBFileIOError(AMBFileError::QUOTA_EXCEEDED_ERR));
        return;
    }
    // The index is known to be in range here because of the check above.
    const auto& fileSystem = m_fileSystems[size_t(type)];
    send(command, AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK,
        Value { { "name", fileSystem->name() }, { "root", fileSystem->makeEntryForPath("/", true) } }));
}

void AMBFile::requestAllFileSystems(const AMBCommandRef& command)
{
    // One root entry per registered file system, in registration order.
    Value roots = Value::array();
    for (const auto& fileSystem : m_fileSystems)
        roots.push_back(fileSystem->makeEntryForPath("/", true));
    send(command, AMBPluginResult::resultWithStatusMessageAsArray(AMBCommandStatus_OK, std::move(roots)));
}

void AMBFile::requestAllPaths(const AMBCommandRef& command)
{
    auto container = platform::AppContainer::current();
    std::string library = container.libraryPath();
    // The synced and unsynced data folders are made under the library path before their URLs are
    // reported.
    std::string synced = library + "/Cloud";
    std::string unsynced = library + "/NoCloud";
    FileManager::createDirectory(synced, true);
    if (!FileManager::createDirectory(unsynced, true))
        FileManager::setExcludedFromBackup(unsynced, true);

    // Every path is returned as an absolute file URL string, not as a native path.
    auto fileURL = [](const std::string& path) { return platform::URL::fileURLWithPath(path).absoluteString(); };
    send(command, AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK, Value {
        { "applicationDirectory", fileURL(platform::Bundle::mainBundle()->bundlePath()) },
        { "applicationStorageDirectory", fileURL(container.rootPath()) },
        { "dataDirectory", fileURL(unsynced) },
        { "syncedDataDirectory", fileURL(synced) },
        { "documentsDirectory", fileURL(container.documentsPath()) },
        { "cacheDirectory", fileURL(container.cachesPath()) },
        { "tempDirectory", fileURL(container.temporaryPath()) },
    }));
}

void AMBFile::resolveLocalFileSystemURI(const AMBCommandRef& command)
{
    // Escapes are normalised: whatever the page escaped or left as it was,
    // the URL is decoded once and escaped the one way URLs are made here.
    auto text = AMBFileStringArgument(*command, 0);
    // Any failed step, whether missing text, a bad escape, text that will not parse or an
    // unregistered file system, ends in ENCODING_ERR with the error status.
    auto decoded = text ? platform::percentDecode(*text) : std::nullopt;
    auto url = decoded ? fileSystemURLforArg(AMBPercentEncodeURLText(*decoded)) : std::nullopt;
    auto fileSystem = url ? filesystemForURL(*url) : nullptr;
    if (!fileSystem) {
        send(command, AMBFileStatusError(AMBFileError::ENCODING_ERR));
        return;
    }
    send(command, fileSystem->entryForLocalURI(*url));
}

void AMBFile::_getLocalFilesystemPath(const AMBCommandRef& command)
{
    // Unlike resolveLocalFileSystemURI, the text is used as sent, without decoding.
    auto text = AMBFileStringArgument(*command, 0);
    auto url = text ? fileSystemURLforArg(*text) : std::nullopt;
    auto path = url ? filesystemPathForURL(*url) : std::nullopt;
    if (!path) {
        // This failure answers with text rather than a file error code.
        send(command, AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_ERROR, "Cannot resolve URL to a file"));
        return;
    }
    send(command, AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK, *path));
}

void AMBFile::getFreeDiskSpace(const AMBCommandRef& command)
{
    // Free space that cannot be measured is reported as "0". The count is sent as decimal text, so
    // large values are not rounded by page numbers.
    auto freeSpace = checkFreeDiskSpace(m_rootDocsPath);
    send(command, AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus_OK, std::to_string(freeSpace.value_or(0))));
}
