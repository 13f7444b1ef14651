/*
 * Parses an HTTP/1.x request head from raw text and finds where the head ends among the bytes
 * received so far. A server calls endOfHead on its growing buffer until it returns an offset. It
 * then passes the head to parse, which reads lines through takeLine (CRLF or bare LF), checks the
 * method and field names against the token characters, and rejects control bytes. field then looks
 * up values by name, comparing ASCII letters without regard to case.
 */
#include "Platform/HTTPRequestHead.h"

#include <algorithm>

namespace platform {

namespace {

bool isTokenCharacter(char c)
{
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || extra.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // Only ASCII A to Z are folded, by adding 32, the distance to lower case; other bytes must
        // match exactly.
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

/// The next line without its terminator; `text` moves past it.
std::string_view takeLine(std::string_view& text)
{
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a newline the rest is the whole line and text becomes empty, which ends the field
    // loop in parse.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::optional<std::string> HTTPRequestHead::field(std::string_view name) const
{
    for (const auto& [fieldName, value] : fields)
        if (equalsIgnoringCase(fieldName, name))
            return value;
    return std::nullopt;
}

std::optional<HTTPRequestHead> HTTPRequestHead::parse(std::string_view head)
{
    HTTPRequestHead result;
    std::string_view requestLine = takeLine(head);
    size_t firstSpace = requestLine.find(' ');
    size_t lastSpace = requestLine.rfind(' ');
    // With a single space both finds agree and there are only two parts. Extra spaces fall into
    // the target, so "GET /a b HTTP/1.1" yields target "/a b", which the printable check then
    // refuses.
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace)
        return std::nullopt;
    std::string_view method = requestLine.substr(0, firstSpace);
    std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    std::string_view version = requestLine.substr(lastSpace + 1);
    bool targetIsPrintable = std::all_of(target.begin(), target.end(), [](char c) { return c > ' ' && c != '\x7f'; });
    if (!isToken(method) || target.empty() || !targetIsPrintable || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return std::nullopt;
    result.method = method;
    result.target = target;
    result.version = version;

    while (!head.empty()) {
        std::string_view line = takeLine(head);
        if (line.empty())
            break;
        size_t colon = line.find(':');
        // A folded continuation line starts with a blank, so its name is not a token and the whole
        // head is refused; an empty name fails the same way.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return std::nullopt;
        std::string_view value = trimmed(line.substr(colon + 1));
        // Tab is the one control byte a value may keep.
        if (std::any_of(value.begin(), value.end(), [](char c) { return (c < ' ' && c != '\t') || c == '\x7f'; }))
            return std::nullopt;
        result.fields.emplace_back(line.substr(0, colon), value);
    }
    return result;
}

size_t HTTPRequestHead::endOfHead(std::string_view received)
{
    // Each newline counts as the end when LF or CRLF follows it. For "GET / HTTP/1.1\r\n\r\n" the
    // first \n is at 15, bytes 16 and 17 are \r\n, and the result is 18, the full length.
    for (size_t newline = received.find('\n'); newline != std::string_view::npos; newline = received.find('\n', newline + 1)) {
        size_t next = newline + 1;
        if (next < received.size() && received[next] == '\n')
            return next + 1;
        if (next + 1 < received.size() && received[next] == '\r' && received[next + 1] == '\n')
            return next + 2;
    }
    return std::string_view::npos;
}

} // namespace platform
