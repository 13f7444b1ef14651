/*
 * Lists the schemes the engine loads itself, which no scheme handler may take.
 */
#include "Platform/WebView.h"

#include <algorithm>
#include <array>

namespace platform {

bool WebView::handlesURLScheme(const std::string& scheme)
{
    static const std::array<const char*, 9> builtIn = { "http", "https", "file", "about", "data", "blob", "ws", "wss", "javascript" };
    std::string lower = scheme;
    // Compares case-insensitively, so "HTTPS" matches; the unsigned char keeps tolower defined for
    // bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(builtIn.begin(), builtIn.end(), [&](const char* s) { return lower == s; });
}

} // namespace platform
