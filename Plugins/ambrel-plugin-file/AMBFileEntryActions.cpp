// The file plugin's actions on single entries that answer on the main thread.
#include "AMBFile.h"

#include "AMBFileArguments.h"
#include "AMBFileError.h"
#include "Platform/FileManager.h"

using platform::FileManager;
using platform::Value;

namespace {

/// No file system answers for an unregistered name.
std::shared_ptr<AMBPluginResult> notFound()
{
    // Not-found is sent with the IO exception status, like the other path errors of these actions.
    return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
}

} // namespace

void AMBFile::getFile(const AMBCommandRef& command)
{
    // A missing argument still yields a URL, but with no file system, so it ends in not found.
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    if (!fileSystem) {
        send(command, notFound());
        return;
    }
    // A non-string or missing path gives ENCODING_ERR instead of being read as an empty path.
    auto requestedPath = AMBFileStringArgument(*command, 1);
    if (!requestedPath) {
        send(command, AMBFileIOError(AMBFileError::ENCODING_ERR));
        return;
    }
    // Argument 2 is passed on unchanged; it may be null or an object of options.
    send(command, fileSystem->getFileForURL(url, *requestedPath, command->argumentAtIndex(2)));
}

void AMBFile::getDirectory(const AMBCommandRef& command)
{
    // Arguments are copied and rebuilt, never changed in place. For example, ["u"] becomes ["u",
    // null, {"getDir":1}], which getFile then answers with ENCODING_ERR because the path is null.
    Value arguments = command->arguments().is_array() ? command->arguments() : Value::array();
    // Missing leading arguments stay null, so that the options land at
    // position 2 however few arguments the page sent.
    while (arguments.size() < 3)
        arguments.push_back(nullptr);
    // Options that are not an object are replaced by an empty object, so getDir is always set.
    Value options = arguments[2].is_object() ? arguments[2] : Value::object();
    options["getDir"] = 1;
    arguments[2] = std::move(options);
    // The new command keeps the callback id, class and method name, so getFile's answer reaches
    // the page's original callback.
    getFile(std::make_shared<const AMBInvokedUrlCommand>(std::move(arguments), command->callbackId(),
        command->className(), command->methodName()));
}

void AMBFile::getParent(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    send(command, fileSystem ? fileSystem->getParentForURL(url) : notFound());
}

void AMBFile::setMetadata(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    send(command, fileSystem ? fileSystem->setMetadataForURL(url, command->argumentAtIndex(1)) : notFound());
}

void AMBFile::remove(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    // An empty full path is the root, which cannot be removed. This check runs before the
    // file-system lookup, so even an unregistered name answers NO_MODIFICATION_ALLOWED_ERR here; a
    // missing argument has no full path and falls through to not found.
    if (url.fullPath() && url.fullPath()->empty())
        send(command, AMBFileIOError(AMBFileError::NO_MODIFICATION_ALLOWED_ERR));
    else
        send(command, fileSystem ? fileSystem->removeFileAtURL(url) : notFound());
}

void AMBFile::removeRecursively(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    // The root is refused the same way before any recursive removal starts.
    if (url.fullPath() && url.fullPath()->empty())
        send(command, AMBFileIOError(AMBFileError::NO_MODIFICATION_ALLOWED_ERR));
    else
        send(command, fileSystem ? fileSystem->recursiveRemoveFileAtURL(url) : notFound());
}

void AMBFile::getFileMetadata(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    if (!fileSystem) {
        send(command, notFound());
        return;
    }
    // The photo library answers later, from its own thread.
    Reply reply = replyTo(command);
    fileSystem->getFileMetadataForURL(url, [reply](std::shared_ptr<AMBPluginResult> result) { reply(result); });
}

void AMBFile::readEntries(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    send(command, fileSystem ? fileSystem->readEntriesAtURL(url) : notFound());
}

void AMBFile::truncate(const AMBCommandRef& command)
{
    auto [url, fileSystem] = urlAndFileSystem(command, 0);
    // A missing length defaults to 0. An unknown file system is reported before a negative length,
    // so the conversion below only ever sees values of zero or more.
    std::int64_t position = AMBFileInt64Argument(*command, 1, 0);
    if (!fileSystem)
        send(command, notFound());
    else if (position < 0)
        send(command, AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR));
    else
        send(command, fileSystem->truncateFileAtURL(url, std::uint64_t(position)));
}

void AMBFile::testFileExists(const AMBCommandRef& command)
{
    auto path = AMBFileStringArgument(*command, 0);
    // The argument is a native path, not a file-system URL; a missing or non-string argument
    // answers OK with 0.
    bool exists = path && FileManager::statusAtPath(*path).exists;
    send(command, AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus_OK, exists ? 1 : 0));
}

void AMBFile::testDirectoryExists(const AMBCommandRef& command)
{
    auto path = AMBFileStringArgument(*command, 0);
    // A path that does not exist reports as not a directory, which also answers 0.
    bool exists = path && FileManager::statusAtPath(*path).isDirectory;
    send(command, AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus_OK, exists ? 1 : 0));
}
