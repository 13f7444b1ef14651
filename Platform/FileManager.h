#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/FileError.h"
#include "Platform/Value.h"

namespace platform {

/// File operations on native paths, with POSIX failures reported as
/// FileError (see FileError.h for how error numbers are classified).
/// Stateless; every function may be called from any thread.
class FileManager {
public:
    struct Status {
        bool exists = false;
        bool isDirectory = false;
    };

    struct Attributes {
        bool isRegularFile = false;
        bool isDirectory = false;
        std::uint64_t size = 0;
        /// Milliseconds since 1970-01-01 UTC, fractional.
        double modificationDate = 0;
    };

    /// The name of the extended attribute that marks a folder as not to be
    /// backed up (the value "1"); the desktop's backup tools may honour it.
    static constexpr const char* kExcludeFromBackupAttribute = "user.ambrel.exclude-from-backup";

    /// Whether something exists at the path, following symbolic links.
    static Status statusAtPath(const std::string& path);
    /// True also for a symbolic link whose target is missing.
    static bool itemExistsAtPath(const std::string& path);
    /// The path with every symbolic link resolved, or nothing when some
    /// part of it does not exist.
    static std::optional<std::string> resolvingSymlinks(const std::string& path);

    /// Nothing on success. With intermediate directories an existing
    /// directory is fine; without them any existing item is AlreadyExists.
    static std::optional<FileError> createDirectory(const std::string& path, bool withIntermediateDirectories);
    /// Creates an empty file; an existing file is kept as it is.
    static std::optional<FileError> createFile(const std::string& path);
    /// Removes a file, a link, or a directory with everything in it; a
    /// missing item is a NoSuchFile error.
    static std::optional<FileError> removeItem(const std::string& path);
    /// Copies a file, or a directory with its contents; links are copied as
    /// links. Fails with AlreadyExists when the destination exists.
    static std::optional<FileError> copyItem(const std::string& source, const std::string& destination);
    /// Renames, or copies and removes across volumes. Fails with
    /// AlreadyExists when the destination exists.
    static std::optional<FileError> moveItem(const std::string& source, const std::string& destination);
    /// The names in a directory, in the order the system lists them.
    static FileResult<std::vector<std::string>> contentsOfDirectory(const std::string& path);
    /// The item itself, not a link's target.
    static FileResult<Attributes> attributesOfItem(const std::string& path);

    /// Up to `length` bytes from `offset` (to the end without a length). A
    /// directory is an IsDirectory error.
    static FileResult<Bytes> readRange(const std::string& path, std::uint64_t offset, std::optional<std::uint64_t> length);
    /// Writes all the bytes, creating the file when missing; answers the
    /// count written.
    static FileResult<std::uint64_t> writeFile(const std::string& path, const std::uint8_t* data, size_t size, bool append);
    /// Replaces the file's contents through a temporary file and a rename.
    static std::optional<FileError> writeFileAtomically(const std::string& path, const std::uint8_t* data, size_t size);
    /// Cuts or extends (with zero bytes) an existing file to the length,
    /// flushed to storage; answers the file offset afterwards.
    static FileResult<std::uint64_t> truncateFile(const std::string& path, std::uint64_t length);

    /// Bytes free for unprivileged use on the volume holding the path.
    static std::optional<std::uint64_t> freeDiskSpace(const std::string& path);
    /// Sets or clears kExcludeFromBackupAttribute on the item.
    static std::optional<FileError> setExcludedFromBackup(const std::string& path, bool excluded);
    static bool isExcludedFromBackup(const std::string& path);
};

} // namespace platform
