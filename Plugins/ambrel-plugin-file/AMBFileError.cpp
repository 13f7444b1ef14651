/*
 * Turns a platform failure kind into the FileError code that a given operation reports to the
 * page. Each failure kind has one table row with one column per operation. A kind with no row, or
 * a NO_ERROR cell, returns NO_ERROR, and the caller then applies its own default code.
 */
#include "AMBFileError.h"

namespace {

using platform::FileErrorKind;

// One table row: a failure kind and the code that each operation reports for it.
struct FailureCodes {
    FileErrorKind kind;
    int remove;
    int copyOrMove;
    int metadata;
};

constexpr int NO_ERROR = AMBFileError::NO_ERROR;
constexpr int NOT_FOUND_ERR = AMBFileError::NOT_FOUND_ERR;
constexpr int NOT_READABLE_ERR = AMBFileError::NOT_READABLE_ERR;
constexpr int NO_MODIFICATION_ALLOWED_ERR = AMBFileError::NO_MODIFICATION_ALLOWED_ERR;
constexpr int QUOTA_EXCEEDED_ERR = AMBFileError::QUOTA_EXCEEDED_ERR;

// What each operation tells the page about a platform failure; NO_ERROR
// leaves the operation's default (ABORT_ERR for removal and metadata,
// INVALID_MODIFICATION_ERR for copy and move).
constexpr FailureCodes kFailureCodes[] = {
    // kind                           remove                        copy or move                  metadata
    { FileErrorKind::NoSuchFile,       NOT_FOUND_ERR,                NO_ERROR,                     NOT_FOUND_ERR },
    { FileErrorKind::PermissionDenied, NO_MODIFICATION_ALLOWED_ERR,  NO_MODIFICATION_ALLOWED_ERR,  NO_ERROR },
    { FileErrorKind::OutOfSpace,       NO_ERROR,                     QUOTA_EXCEEDED_ERR,           NO_ERROR },
    { FileErrorKind::ReadFailed,       NO_ERROR,                     NOT_READABLE_ERR,             NO_ERROR },
    { FileErrorKind::TooLarge,         NO_ERROR,                     NOT_READABLE_ERR,             NO_ERROR },
};

} // namespace

int AMBFileErrorForFailure(AMBFileOperation operation, FileErrorKind kind)
{
    // The scan is linear and the first matching row wins. Remove with PermissionDenied gives 6;
    // CopyOrMove with NoSuchFile gives 0, so the caller's default applies.
    for (const auto& codes : kFailureCodes) {
        if (codes.kind != kind)
            continue;
        switch (operation) {
        case AMBFileOperation::Remove:
            return codes.remove;
        case AMBFileOperation::CopyOrMove:
            return codes.copyOrMove;
        case AMBFileOperation::Metadata:
            return codes.metadata;
        }
    }
    // Reached for kinds that have no row.
    return NO_ERROR;
}
