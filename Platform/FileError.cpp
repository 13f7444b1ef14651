#include "Platform/FileError.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

struct POSIXErrorKind {
    int posixError;
    FileErrorKind kind;
};

// The one place where system error numbers become the kinds that callers
// distinguish. ENOTDIR counts as missing: a path through a file names nothing.
constexpr POSIXErrorKind kPOSIXErrorKinds[] = {
    { ENOENT, FileErrorKind::NoSuchFile },
    { ENOTDIR, FileErrorKind::NoSuchFile },
    { EACCES, FileErrorKind::PermissionDenied },
    { EPERM, FileErrorKind::PermissionDenied },
    { EROFS, FileErrorKind::PermissionDenied },
    { ENOSPC, FileErrorKind::OutOfSpace },
    { EDQUOT, FileErrorKind::OutOfSpace },
    { EIO, FileErrorKind::ReadFailed },
    { EFBIG, FileErrorKind::TooLarge },
    { EOVERFLOW, FileErrorKind::TooLarge },
    { EEXIST, FileErrorKind::AlreadyExists },
    { ENOTEMPTY, FileErrorKind::NotEmpty },
    { EISDIR, FileErrorKind::IsDirectory },
};

} // namespace

FileErrorKind fileErrorKindForPOSIXError(int posixError)
{
    for (const auto& entry : kPOSIXErrorKinds) {
        if (entry.posixError == posixError)
            return entry.kind;
    }
    return FileErrorKind::Other;
}

FileError fileErrorFromPOSIXError(int posixError)
{
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = strerror_r(posixError, buffer, sizeof buffer);
    return FileError { fileErrorKindForPOSIXError(posixError), posixError, text };
}

} // namespace platform
