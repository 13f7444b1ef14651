#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The preferred MIME type of a file name extension ("mp4", without the dot),
/// in any letter case, from the system's shared MIME database. Nothing when
/// the database knows no specific type for it (only the generic
/// "application/octet-stream"). Safe from any thread.
std::optional<std::string> mimeTypeForExtension(std::string_view extension);

} // namespace platform
