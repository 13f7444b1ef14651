#include "Platform/MimeTypes.h"

#include <gio/gio.h>

namespace platform {

std::optional<std::string> mimeTypeForExtension(std::string_view extension)
{
    if (extension.empty() || extension.find('/') != std::string_view::npos
        || extension.find('\0') != std::string_view::npos)
        return std::nullopt;
    // The database has case-sensitive globs ("*.C" is C++ source, "*.c" is
    // C); extensions here compare without case, so ask with the lower-case
    // spelling, which is the one the database lists for every common type.
    std::string fileName = "file.";
    for (char c : extension)
        fileName += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;

    // Only the name is given, so GIO's "uncertain" flag is set even for
    // names it matched (it would like to sniff the content); the unknown
    // type is the one answer that means no match.
    gchar* contentType = g_content_type_guess(fileName.c_str(), nullptr, 0, nullptr);
    std::optional<std::string> result;
    if (contentType && !g_content_type_is_unknown(contentType)) {
        if (gchar* mimeType = g_content_type_get_mime_type(contentType)) {
            if (std::string_view(mimeType) != "application/octet-stream")
                result = mimeType;
            g_free(mimeType);
        }
    }
    g_free(contentType);
    return result;
}

} // namespace platform
