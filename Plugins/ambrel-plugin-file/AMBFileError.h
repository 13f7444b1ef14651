#pragma once

#include <memory>

#include "AMBPluginResult.h"
#include "Platform/FileError.h"

/// The file error codes the page receives as the message of an error
/// result; the names are those of the web's FileError code list.
struct AMBFileError {
    enum : int {
        NO_ERROR = 0,
        NOT_FOUND_ERR = 1,
        SECURITY_ERR = 2,
        ABORT_ERR = 3,
        NOT_READABLE_ERR = 4,
        ENCODING_ERR = 5,
        NO_MODIFICATION_ALLOWED_ERR = 6,
        INVALID_STATE_ERR = 7,
        SYNTAX_ERR = 8,
        INVALID_MODIFICATION_ERR = 9,
        QUOTA_EXCEEDED_ERR = 10,
        TYPE_MISMATCH_ERR = 11,
        PATH_EXISTS_ERR = 12,
    };
};

/// The operations whose platform failures map to particular codes.
enum class AMBFileOperation {
    Remove,
    CopyOrMove,
    Metadata,
};

/// The code for a platform failure of the operation, or NO_ERROR when the
/// failure has no code of its own there and the operation's default applies.
int AMBFileErrorForFailure(AMBFileOperation operation, platform::FileErrorKind kind);

/// Status IO error with the code as an integer message.
inline std::shared_ptr<AMBPluginResult> AMBFileIOError(int code)
{
    return AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus_IO_EXCEPTION, code);
}

/// Status error with the code as an integer message.
inline std::shared_ptr<AMBPluginResult> AMBFileStatusError(int code)
{
    return AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus_ERROR, code);
}
