#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

/// The failures of file operations that callers tell apart. Every other
/// failure is Other; the POSIX number stays in FileError for logs.
enum class FileErrorKind {
    NoSuchFile,
    PermissionDenied,
    OutOfSpace,
    ReadFailed,
    TooLarge,
    AlreadyExists,
    NotEmpty,
    IsDirectory,
    Other,
};

/// A failed file operation: its kind, the POSIX error number behind it (0
/// when there was none) and a text for people.
struct FileError {
    FileErrorKind kind = FileErrorKind::Other;
    int posixError = 0;
    std::string description;
};

/// The kind of a POSIX error number (errno), from one table.
FileErrorKind fileErrorKindForPOSIXError(int posixError);
/// A FileError for the error number, described by the system's text.
FileError fileErrorFromPOSIXError(int posixError);

/// A value, or the FileError that kept the operation from producing one.
template<typename T>
class FileResult {
public:
    FileResult(T value)
        : m_value(std::move(value))
    {
    }
    FileResult(FileError error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const FileError& error() const { return m_error; }

private:
    std::optional<T> m_value;
    FileError m_error;
};

} // namespace platform
