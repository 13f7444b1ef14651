/*
 * Implements FileManager's static operations with POSIX calls and std::filesystem, turning each
 * failure into a FileError through fileErrorFromPOSIXError. Small helpers underneath restart open,
 * pread and write after EINTR, close descriptors when they leave scope and loop until buffers are
 * filled, so the public functions handle only whole results. Reads use one exact-size buffer when
 * fstat reports a size, and otherwise fall back to readStream's growing chunks. No state is kept
 * between calls.
 */
#include "Platform/FileManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

FileError lastError()
{
    // Must run directly after the failing call, before another call can overwrite errno.
    return fileErrorFromPOSIXError(errno);
}

FileError errorOf(const std::error_code& code)
{
    // std::filesystem reports system failures with their errno values.
    return fileErrorFromPOSIXError(code.value());
}

/// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    // Takes ownership of the descriptor; a negative value from a failed open is held but never
    // closed, so openFile's result can be wrapped before it is checked.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

int openFile(const std::string& path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec, and an open interrupted
        // by a signal is retried.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

/// Reads into [data, data + size) from the offset until the end of the file
/// or the buffer; answers the count read, or -1.
ssize_t readFully(int fd, std::uint8_t* data, size_t size, std::uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        // pread at an explicit offset leaves the descriptor's own position alone, and after a
        // short read the loop continues from where it stopped.
        ssize_t count = ::pread(fd, data + done, size - done, off_t(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        // Zero means end of file, so the answer may be smaller than size.
        if (count == 0)
            break;
        done += size_t(count);
    }
    return ssize_t(done);
}

bool writeFully(int fd, const std::uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t count = ::write(fd, data + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends the loop as a failure instead of repeating forever.
        if (count <= 0)
            return false;
        done += size_t(count);
    }
    return true;
}

/// Files whose size the system does not know ahead (pipes, /proc) are read
/// in growing steps.
FileResult<Bytes> readStream(int fd, std::uint64_t offset, std::optional<std::uint64_t> length)
{
    Bytes bytes;
    // Without a length the limit is the largest uint64, so only the end of the file or a failure
    // stops the loop.
    std::uint64_t limit = length.value_or(UINT64_MAX);
    size_t step = 64 * 1024;
    while (bytes.size() < limit) {
        size_t start = bytes.size();
        // Steps double from 64 KiB up to 16 MiB. With length 100000 the first chunk is 65536 and
        // the second is min(131072, 34464) = 34464.
        size_t chunk = size_t(std::min<std::uint64_t>(step, limit - start));
        bytes.resize(start + chunk);
        ssize_t count = readFully(fd, bytes.data() + start, chunk, offset + start);
        if (count < 0)
            return lastError();
        // The buffer shrinks back to what was read; a short chunk means the end was reached.
        bytes.resize(start + size_t(count));
        if (size_t(count) < chunk)
            break;
        step = std::min<size_t>(step * 2, 16 * 1024 * 1024);
    }
    return bytes;
}

} // namespace

FileManager::Status FileManager::statusAtPath(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // stat follows links, so a link whose target is missing reports that nothing exists;
    // itemExistsAtPath uses lstat to see the link itself.
    return { true, S_ISDIR(info.st_mode) };
}

bool FileManager::itemExistsAtPath(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> FileManager::resolvingSymlinks(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, so it is released with free
    // once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::optional<FileError> FileManager::createDirectory(const std::string& path, bool withIntermediateDirectories)
{
    if (withIntermediateDirectories) {
        std::error_code code;
        // create_directories reports no error when the directory already exists.
        fs::create_directories(path, code);
        if (code)
            return errorOf(code);
        return std::nullopt;
    }
    // The 0777 mode is narrowed by the process umask, and an existing item fails with EEXIST,
    // which maps to AlreadyExists.
    if (::mkdir(path.c_str(), 0777) != 0)
        return lastError();
    return std::nullopt;
}

std::optional<FileError> FileManager::createFile(const std::string& path)
{
    // Without O_TRUNC or O_EXCL an existing file opens unchanged and keeps its contents.
    Descriptor fd(openFile(path, O_WRONLY | O_CREAT, 0666));
    if (!fd.valid())
        return lastError();
    return std::nullopt;
}

std::optional<FileError> FileManager::removeItem(const std::string& path)
{
    struct stat info;
    // lstat makes a link to a directory go down the unlink path, so the link is removed and not
    // the target's contents.
    if (::lstat(path.c_str(), &info) != 0)
        return lastError();
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0)
            return lastError();
        return std::nullopt;
    }
    std::error_code code;
    fs::remove_all(path, code);
    if (code)
        return errorOf(code);
    return std::nullopt;
}

std::optional<FileError> FileManager::copyItem(const std::string& source, const std::string& destination)
{
    // Refused before copying, so fs::copy is never asked to write over or merge into an existing
    // item.
    if (itemExistsAtPath(destination))
        return fileErrorFromPOSIXError(EEXIST);
    struct stat info;
    if (::lstat(source.c_str(), &info) != 0)
        return lastError();
    std::error_code code;
    // recursive descends into directories, and copy_symlinks copies links as links instead of
    // their targets.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code)
        return errorOf(code);
    return std::nullopt;
}

std::optional<FileError> FileManager::moveItem(const std::string& source, const std::string& destination)
{
    if (itemExistsAtPath(destination))
        return fileErrorFromPOSIXError(EEXIST);
    // RENAME_NOREPLACE has the kernel refuse an existing destination within the rename itself.
    int result = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    // Some file systems cannot promise not to replace; the check above must do.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        result = ::rename(source.c_str(), destination.c_str());
    if (result == 0)
        return std::nullopt;
    // EXDEV means source and destination are on different volumes, the only case that falls back
    // to copying.
    if (errno != EXDEV)
        return lastError();
    if (auto error = copyItem(source, destination))
        return error;
    // The source is removed only after the whole copy succeeded; a failed copy leaves it in place.
    return removeItem(source);
}

FileResult<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path)
{
    DIR* directory = ::opendir(path.c_str());
    if (!directory)
        return lastError();
    std::vector<std::string> names;
    // readdir answers null at the end, and the "." and ".." entries are dropped.
    while (struct dirent* entry = ::readdir(directory)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(directory);
    return names;
}

FileResult<FileManager::Attributes> FileManager::attributesOfItem(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return lastError();
    Attributes attributes;
    attributes.isRegularFile = S_ISREG(info.st_mode);
    attributes.isDirectory = S_ISDIR(info.st_mode);
    // A negative st_size is reported as 0.
    attributes.size = info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
    // Seconds and nanoseconds become fractional milliseconds: tv_sec 1 with tv_nsec 500000000
    // gives 1500.
    attributes.modificationDate = double(info.st_mtim.tv_sec) * 1000.0 + double(info.st_mtim.tv_nsec) / 1e6;
    return attributes;
}

FileResult<Bytes> FileManager::readRange(const std::string& path, std::uint64_t offset, std::optional<std::uint64_t> length)
{
    Descriptor fd(openFile(path, O_RDONLY));
    if (!fd.valid())
        return lastError();
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return lastError();
    if (S_ISDIR(info.st_mode))
        return fileErrorFromPOSIXError(EISDIR);
    // Non-regular files and those reporting size 0 (such as /proc entries) are read in chunks,
    // since stat gives no usable size for them.
    if (!S_ISREG(info.st_mode) || info.st_size <= 0)
        return readStream(fd.get(), offset, length);

    // The size is known: one buffer of the exact size, filled in place.
    std::uint64_t size = std::uint64_t(info.st_size);
    std::uint64_t available = offset < size ? size - offset : 0;
    // Size 1000, offset 900 and length 500 give available 100 and wanted 100. An offset of 2000
    // gives 0 bytes, an empty result and not an error.
    std::uint64_t wanted = std::min(available, length.value_or(available));
    // Bounded by SSIZE_MAX because readFully reports its count as ssize_t.
    if (wanted > std::uint64_t(SSIZE_MAX))
        return fileErrorFromPOSIXError(EFBIG);
    Bytes bytes(static_cast<size_t>(wanted));
    ssize_t count = readFully(fd.get(), bytes.data(), bytes.size(), offset);
    if (count < 0)
        return lastError();
    // The file may have shrunk since fstat, so the buffer is cut to the count read.
    bytes.resize(size_t(count));
    return bytes;
}

FileResult<std::uint64_t> FileManager::writeFile(const std::string& path, const std::uint8_t* data, size_t size, bool append)
{
    // O_APPEND puts every write at the end; otherwise O_TRUNC empties the file first.
    Descriptor fd(openFile(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666));
    if (!fd.valid())
        return lastError();
    if (!writeFully(fd.get(), data, size))
        return lastError();
    return std::uint64_t(size);
}

std::optional<FileError> FileManager::writeFileAtomically(const std::string& path, const std::uint8_t* data, size_t size)
{
    // mkostemp replaces the six X's with unique characters and creates the file exclusively.
    // Placing it beside the target keeps the later rename on the same file system.
    std::string temporary = path + ".XXXXXX";
    int rawFd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (rawFd < 0)
        return lastError();
    Descriptor fd(rawFd);
    // The steps run in order and stop at the first failure: write, widen mkostemp's 0600 mode to
    // 0644, fsync so the data is on storage, then rename so readers see the old or the new
    // contents whole.
    if (!writeFully(fd.get(), data, size) || ::fchmod(fd.get(), 0644) != 0 || ::fsync(fd.get()) != 0
        || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // The error is taken before unlink so that errno still names the step that failed.
        FileError error = lastError();
        ::unlink(temporary.c_str());
        return error;
    }
    return std::nullopt;
}

FileResult<std::uint64_t> FileManager::truncateFile(const std::string& path, std::uint64_t length)
{
    // Lengths above LLONG_MAX cannot be expressed as off_t.
    if (length > std::uint64_t(LLONG_MAX))
        return fileErrorFromPOSIXError(EFBIG);
    Descriptor fd(openFile(path, O_WRONLY));
    if (!fd.valid())
        return lastError();
    if (::ftruncate(fd.get(), off_t(length)) != 0)
        return lastError();
    // Moves to the new end; truncating to 4096 answers 4096.
    off_t offset = ::lseek(fd.get(), off_t(length), SEEK_SET);
    ::fsync(fd.get());
    return std::uint64_t(offset < 0 ? 0 : offset);
}

std::optional<std::uint64_t> FileManager::freeDiskSpace(const std::string& path)
{
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail counts blocks open to unprivileged users, and multiplying by the fragment size
    // gives bytes.
    return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

std::optional<FileError> FileManager::setExcludedFromBackup(const std::string& path, bool excluded)
{
    if (excluded) {
        if (::setxattr(path.c_str(), kExcludeFromBackupAttribute, "1", 1, 0) != 0)
            return lastError();
        return std::nullopt;
    }
    // ENODATA means the attribute was already absent, so clearing it counts as success.
    if (::removexattr(path.c_str(), kExcludeFromBackupAttribute) != 0 && errno != ENODATA)
        return lastError();
    return std::nullopt;
}

bool FileManager::isExcludedFromBackup(const std::string& path)
{
    char value[8];
    // Only a non-empty value counts; a value longer than eight bytes makes getxattr fail with
    // ERANGE and reads as not excluded.
    return ::getxattr(path.c_str(), kExcludeFromBackupAttribute, value, sizeof value) > 0;
}

} // namespace platform
