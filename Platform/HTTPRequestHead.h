#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// The request line and header fields of an HTTP/1.x request, as a server
/// reads them before any body.
struct HTTPRequestHead {
    std::string method;
    /// As sent ("/a%20b?q"), not decoded.
    std::string target;
    /// "HTTP/1.0" or "HTTP/1.1".
    std::string version;
    /// Names as sent; values without surrounding blanks.
    std::vector<std::pair<std::string, std::string>> fields;

    /// The value of the first field of that name, in any letter case.
    std::optional<std::string> field(std::string_view name) const;

    /// Reads a head, the text before the empty line that ends it. Lines end
    /// in CRLF or a bare LF. Nothing when it is not a well-formed HTTP/1.x
    /// head: a request line of other than three parts, a method that is not
    /// a token, a target that is empty or holds control bytes, another
    /// version, a field without a name or colon, or a folded field line.
    static std::optional<HTTPRequestHead> parse(std::string_view head);

    /// Where the head in `received` ends: the offset just past the empty
    /// line, or npos while it has not all arrived.
    static size_t endOfHead(std::string_view received);
};

} // namespace platform
