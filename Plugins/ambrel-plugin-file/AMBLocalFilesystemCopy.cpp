// Copying and moving items into a local file system.
#include "AMBLocalFilesystem.h"

#include "AMBFileError.h"
#include "AMBFilePaths.h"
#include "Platform/FileManager.h"

using platform::FileManager;

// Builds the target paths, then takes one of two routes. A source that is also an
// AMBLocalFilesystem is copied or moved natively through copyOrMoveLocal and answered at once. Any
// other source is read and rewritten through copyFromOtherFileSystem, which may answer later.
void AMBLocalFilesystem::copyFileToURL(const AMBFilesystemURL& destination, const std::string& newName,
    const std::shared_ptr<AMBFileSystem>& sourceFileSystem, const AMBFilesystemURL& source, bool copy,
    ResultCallback callback)
{
    std::string destinationDirectory = filesystemPathForFullPath(destination.fullPath().value_or(""));
    // Without a full path, destinationDirectory is just the root, so the flag is forced false
    // instead of depending on the root existing.
    bool destinationExists = destination.fullPath() && FileManager::statusAtPath(destinationDirectory).exists;
    std::string newPath = AMBPathByAppendingPathComponent(destinationDirectory, newName);
    // If the new native path lies under the root, its full path is derived from it. Otherwise the
    // destination's full path with its query tail cut off gets the new name appended. For example,
    // "/docs?v=2" contributes "/docs".
    std::string newFullPath = fullPathForFileSystemPath(newPath).value_or(
        AMBPathByAppendingPathComponent(AMBStripQueryParametersFromPath(destination.fullPath().value_or("")), newName));

    // Checked before the source is looked at, so a missing destination answers NOT_FOUND_ERR even
    // when the source is missing too.
    if (!destinationExists) {
        callback(AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    auto* localSource = dynamic_cast<AMBLocalFilesystem*>(sourceFileSystem.get());
    if (!localSource) {
        copyFromOtherFileSystem(sourceFileSystem, source, newPath, newFullPath, std::move(callback));
        return;
    }
    if (!source.fullPath()) {
        callback(AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    // The source path is resolved against the source's own root rather than this one, so two local
    // file systems with different roots can exchange items.
    callback(copyOrMoveLocal(localSource->filesystemPathForFullPath(*source.fullPath()), newPath, newFullPath, copy));
}

// Reads the whole source (start 0, end -1) and writes it as one new file at newPath, answering
// with a file entry whose isDirectory is false.
void AMBLocalFilesystem::copyFromOtherFileSystem(const std::shared_ptr<AMBFileSystem>& sourceFileSystem,
    const AMBFilesystemURL& source, const std::string& newPath, const std::string& newFullPath, ResultCallback callback)
{
    if (!sourceFileSystem) {
        callback(AMBFileIOError(AMBFileError::NOT_FOUND_ERR));
        return;
    }
    // The source (a photo) stays where it is, for a move too: the other
    // file systems cannot give anything up.
    auto self = std::static_pointer_cast<AMBLocalFilesystem>(shared_from_this());
    sourceFileSystem->readFileAtURL(source, 0, -1,
        [self, newPath, newFullPath, callback = std::move(callback)](
            std::optional<platform::Bytes> data, std::optional<std::string>, int errorCode) {
            // A failed read passes the reader's own error code straight through.
            if (!data) {
                callback(AMBFileIOError(errorCode));
                return;
            }
            // A truthy result from the write is treated as failure and answered with ABORT_ERR.
            if (FileManager::writeFileAtomically(newPath, data->data(), data->size())) {
                callback(AMBFileIOError(AMBFileError::ABORT_ERR));
                return;
            }
            callback(AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK,
                self->makeEntryForPath(newFullPath, false)));
        });
}

// Both items are inspected once, before anything changes. The checks then run in a fixed order, so
// the first rule broken decides the error. A missing source gives NOT_FOUND_ERR, and a path onto
// itself or a directory onto a file gives INVALID_MODIFICATION_ERR. The copy- or move-specific
// rules follow.
AMBFileSystem::Result AMBLocalFilesystem::copyOrMoveLocal(const std::string& sourcePath, const std::string& newPath,
    const std::string& newFullPath, bool copy)
{
    auto sourceStatus = FileManager::statusAtPath(sourcePath);
    auto newStatus = FileManager::statusAtPath(newPath);
    bool newExists = newStatus.exists;
    bool newIsDirectory = newStatus.isDirectory;

    if (!sourceStatus.exists)
        return AMBFileIOError(AMBFileError::NOT_FOUND_ERR);
    if (newPath == sourcePath)
        return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
    if (sourceStatus.isDirectory && newExists && !newIsDirectory)
        return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);

    std::optional<platform::FileError> failure;
    if (copy) {
        // Refuses a directory whose target AMBPathIsInside places within it.
        if (sourceStatus.isDirectory && AMBPathIsInside(sourcePath, newPath))
            return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
        // A copy never overwrites: an existing target of any kind answers PATH_EXISTS_ERR.
        if (newExists)
            return AMBFileIOError(AMBFileError::PATH_EXISTS_ERR);
        failure = FileManager::copyItem(sourcePath, newPath);
    } else {
        // A move may replace a file with a file or a directory with an empty directory, but never
        // a directory with a file.
        if (!sourceStatus.isDirectory && newExists && newIsDirectory)
            return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
        if (sourceStatus.isDirectory && AMBPathIsInside(sourcePath, newPath))
            return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
        if (newExists) {
            // Only an empty directory or a file is replaced.
            if (newIsDirectory) {
                auto members = FileManager::contentsOfDirectory(newPath);
                // A directory that cannot be listed is refused like a non-empty one.
                if (!members || !members.value().empty())
                    return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
            }
            // The old target is removed before the move. A truthy result counts as failure, and
            // then nothing is moved.
            if (FileManager::removeItem(newPath))
                return AMBFileIOError(AMBFileError::INVALID_MODIFICATION_ERR);
        }
        failure = FileManager::moveItem(sourcePath, newPath);
    }

    if (!failure)
        return AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus_OK,
            makeEntryForPath(newFullPath, sourceStatus.isDirectory));
    // Kinds that the mapping leaves as NO_ERROR still report INVALID_MODIFICATION_ERR, so a failed
    // operation never looks like success.
    int code = AMBFileErrorForFailure(AMBFileOperation::CopyOrMove, failure->kind);
    return AMBFileIOError(code != AMBFileError::NO_ERROR ? code : int(AMBFileError::INVALID_MODIFICATION_ERR));
}
