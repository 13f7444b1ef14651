/*
 * Parses RFC 3986 URI references into spans over the original text, checking each component
 * against a mask of character classes and answering nothing for text that does not fit. Parts is
 * immutable once parsed and shared between URL copies; accessors slice it, decoding escapes only
 * in host, user, password and path. Resolving and editing build a Components value, compose writes
 * it back to text and parse reads it again, so every URL produced has passed the same checks. Free
 * functions encode and decode percent escapes with the same class table.
 */
#include "Platform/URL.h"

#include <arpa/inet.h>
#include <array>
#include <cassert>
#include <filesystem>

namespace platform {

namespace {

// Character classes of RFC 3986, one bit each, so that a component's
// alphabet is a mask.
enum : std::uint8_t {
    // Each byte in the table carries at most one class, so a component's alphabet is the OR of the
    // classes it allows.
    Unreserved = 1 << 0,
    SubDelim = 1 << 1,
    Colon = 1 << 2,
    At = 1 << 3,
    Slash = 1 << 4,
    Question = 1 << 5,
    Bracket = 1 << 6,
};

// Bytes left at zero belong to no class: space, controls, every byte from 0x80 up, and "%", which
// isValidComponent handles as the start of an escape.
constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> classes {};
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = Unreserved;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = Unreserved;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = Unreserved;
    for (unsigned char c : std::string_view("-._~"))
        classes[c] = Unreserved;
    for (unsigned char c : std::string_view("!$&'()*+,;="))
        classes[c] = SubDelim;
    classes[':'] = Colon;
    classes['@'] = At;
    classes['/'] = Slash;
    classes['?'] = Question;
    classes['['] = Bracket;
    classes[']'] = Bracket;
    return classes;
}

constexpr auto kClasses = makeClasses();

// The user info mask leaves out "@" because the first "@" ends it; the host mask leaves out ":"
// because the first ":" starts the port.
constexpr std::uint8_t kUserInfoChars = Unreserved | SubDelim | Colon;
constexpr std::uint8_t kRegNameChars = Unreserved | SubDelim;
constexpr std::uint8_t kPathChars = Unreserved | SubDelim | Colon | At | Slash;
// Query and fragment also allow "?", and both are checked against this mask.
constexpr std::uint8_t kQueryChars = kPathChars | Question;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    // Assumes isHexDigit was checked first. OR-ing with 0x20 lower-cases a letter: "F" becomes "f"
    // and gives 15.
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// True when every byte is in the alphabet or starts a well-formed escape.
bool isValidComponent(std::string_view text, std::uint8_t alphabet)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // An escape needs two hex digits after the "%": "a%2Fb" passes, while "%G0", "%4" and
            // a trailing "%" fail.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!(kClasses[static_cast<unsigned char>(text[i])] & alphabet))
            return false;
    }
    return true;
}

bool isScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text[0]))
        return false;
    for (char c : text) {
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool isValidIPLiteral(std::string_view inner)
{
    // A "v" form is IPvFuture: one or more hex digits, a dot, then at least one unreserved,
    // sub-delimiter or ":" character with no escapes. Anything else must be an IPv6 address that
    // inet_pton accepts.
    if (!inner.empty() && (inner[0] == 'v' || inner[0] == 'V')) {
        size_t dot = inner.find('.');
        if (dot == std::string_view::npos || dot == 1 || dot + 1 == inner.size())
            return false;
        for (size_t i = 1; i < dot; ++i) {
            if (!isHexDigit(inner[i]))
                return false;
        }
        return isValidComponent(inner.substr(dot + 1), Unreserved | SubDelim | Colon)
            && inner.find('%') == std::string_view::npos;
    }
    unsigned char address[16];
    return inet_pton(AF_INET6, std::string(inner).c_str(), address) == 1;
}

// Escapes must already have been checked.
std::string decodeBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" too close to the end to start an escape is copied as it is; callers validate
        // escapes before calling this. "a%20b" gives "a b".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

bool isValidUTF8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        std::uint32_t codePoint;
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above are refused outright, since they could begin
        // only overlong forms or values past U+10FFFF.
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            codePoint = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            codePoint = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            codePoint = byte & 0x07;
        } else
            return false;
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto continuation = static_cast<unsigned char>(text[i + k]);
            if ((continuation & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (continuation & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000)
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// RFC 3986 section 5.2.4, in one pass over the input.
std::string removeDotSegments(std::string_view in)
{
    std::string out;
    // Removing the last segment with its slash: "/a/b" becomes "/a", and output with no slash
    // becomes empty.
    auto popSegment = [&out] {
        size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    // "/a/b/../c/./d" is copied segment by segment to "/a/b", "/../" drops "/b", "/./" is skipped,
    // and the result is "/a/c/d".
    while (!in.empty()) {
        if (in.starts_with("../"))
            in.remove_prefix(3);
        else if (in.starts_with("./"))
            in.remove_prefix(2);
        else if (in.starts_with("/./"))
            in.remove_prefix(2);
        else if (in == "/.")
            in = "/";
        else if (in.starts_with("/../")) {
            in.remove_prefix(3);
            popSegment();
        } else if (in == "/..") {
            in = "/";
            popSegment();
        } else if (in == "." || in == "..")
            in = {};
        else {
            // Copies the leading slash together with the segment that follows it, up to the next
            // slash.
            size_t next = in.find('/', 1);
            if (next == std::string_view::npos)
                next = in.size();
            out.append(in.substr(0, next));
            in.remove_prefix(next);
        }
    }
    return out;
}

struct Components {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

std::string compose(const Components& components)
{
    std::string text;
    // With scheme "x" and no authority, path "//a" is written "x:/.//a" so that parsing it again
    // cannot take "a" for a host.
    if (components.scheme)
        text += *components.scheme + ':';
    std::string_view path = components.path;
    if (components.authority)
        text += "//" + *components.authority;
    else if (path.starts_with("//")) {
        // Without this the first segment would read back as an authority.
        text += "/.";
    } else if (!components.scheme) {
        // A relative reference whose first segment holds ":" would read back
        // as a scheme.
        size_t colon = path.find(':');
        // With no "/" in the path, find returns npos, so any colon counts; "a:b" is written
        // "./a:b".
        if (colon != std::string_view::npos && colon < path.find('/'))
            text += "./";
    }
    text += path;
    if (components.query)
        text += '?' + *components.query;
    if (components.fragment)
        text += '#' + *components.fragment;
    return text;
}

} // namespace

struct URL::Parts {
    struct Span {
        size_t begin = 0;
        size_t length = 0;
        bool present = false;
    };

    std::string text;
    Span scheme;
    Span authority;
    Span userInfo;
    Span host;
    Span path;
    Span query;
    Span fragment;
    std::optional<int> port;

    std::string_view of(Span span) const { return std::string_view(text).substr(span.begin, span.length); }
    std::optional<std::string> optionalOf(Span span) const
    {
        return span.present ? std::optional<std::string>(of(span)) : std::nullopt;
    }

    bool parse();
    bool parseAuthority(size_t begin, size_t end);
};

bool URL::Parts::parse()
{
    std::string_view s = text;
    size_t position = 0;
    size_t delimiter = s.find_first_of(":/?#");
    // "a/b:c" has "/" first, so it has no scheme and its path is "a/b:c"; "1a:b" has a ":" first
    // whose prefix is no scheme, so it is refused.
    if (delimiter != std::string_view::npos && s[delimiter] == ':') {
        // A ":" before any "/", "?" or "#" can only close a scheme: a
        // relative reference may not hold one in its first segment.
        if (!isScheme(s.substr(0, delimiter)))
            return false;
        scheme = { 0, delimiter, true };
        position = delimiter + 1;
    }
    if (s.substr(position, 2) == "//") {
        size_t begin = position + 2;
        // The authority ends at the first "/", "?" or "#" after the "//", or at the end of the
        // text.
        size_t end = std::min(s.find_first_of("/?#", begin), s.size());
        authority = { begin, end - begin, true };
        if (!parseAuthority(begin, end))
            return false;
        position = end;
    }
    size_t pathEnd = std::min(s.find_first_of("?#", position), s.size());
    path = { position, pathEnd - position, true };
    if (!isValidComponent(of(path), kPathChars))
        return false;
    position = pathEnd;
    // The query ends at the first "#"; everything after it is the fragment, so a second "#" fails
    // the fragment check.
    if (position < s.size() && s[position] == '?') {
        size_t queryEnd = std::min(s.find('#', position + 1), s.size());
        query = { position + 1, queryEnd - position - 1, true };
        if (!isValidComponent(of(query), kQueryChars))
            return false;
        position = queryEnd;
    }
    if (position < s.size()) {
        fragment = { position + 1, s.size() - position - 1, true };
        if (!isValidComponent(of(fragment), kQueryChars))
            return false;
    }
    return true;
}

bool URL::Parts::parseAuthority(size_t begin, size_t end)
{
    // The view stops at the authority's end so that searches for "@" and ":" cannot run into the
    // path.
    std::string_view s = std::string_view(text).substr(0, end);
    size_t hostBegin = begin;
    size_t at = s.find('@', begin);
    if (at != std::string_view::npos) {
        userInfo = { begin, at - begin, true };
        if (!isValidComponent(of(userInfo), kUserInfoChars))
            return false;
        hostBegin = at + 1;
    }
    size_t hostEnd;
    if (hostBegin < end && s[hostBegin] == '[') {
        size_t close = s.find(']', hostBegin);
        if (close == std::string_view::npos || !isValidIPLiteral(s.substr(hostBegin + 1, close - hostBegin - 1)))
            return false;
        hostEnd = close + 1;
        // After a bracketed host only a port may follow.
        if (hostEnd < end && s[hostEnd] != ':')
            return false;
    } else {
        hostEnd = std::min(s.find(':', hostBegin), end);
        if (!isValidComponent(s.substr(hostBegin, hostEnd - hostBegin), kRegNameChars))
            return false;
    }
    host = { hostBegin, hostEnd - hostBegin, true };
    // "h:" leaves the port absent, "h:65536" and "h:8a" are refused, and the running check stops a
    // long string of digits from overflowing value.
    if (hostEnd < end) {
        std::string_view digits = s.substr(hostEnd + 1);
        long value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            if (value > 65535)
                return false;
        }
        if (!digits.empty())
            port = int(value);
    }
    return true;
}

URL::URL(std::shared_ptr<const Parts> parts)
    : m_parts(std::move(parts))
{
}

std::optional<URL> URL::parse(std::string_view text)
{
    // The parts become immutable once parsed and are shared by every copy of the URL.
    auto parts = std::make_shared<Parts>();
    parts->text = std::string(text);
    if (!parts->parse())
        return std::nullopt;
    return URL(std::move(parts));
}

URL URL::fileURLWithPath(std::string_view path)
{
    std::error_code error;
    // A failed check counts as not a directory, so a path that does not exist gets no trailing
    // slash.
    bool isDirectory = std::filesystem::is_directory(std::filesystem::path(std::string(path)), error);
    return fileURLWithPath(path, isDirectory);
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory)
{
    std::string absolute(path);
    if (!absolute.starts_with('/')) {
        std::error_code error;
        std::string current = std::filesystem::current_path(error).string();
        if (absolute.empty())
            absolute = current;
        else
            absolute = current + (current.ends_with('/') ? "" : "/") + absolute;
    }
    if (isDirectory && !absolute.ends_with('/'))
        absolute += '/';
    // The path set escapes space, "?", "#" and ";", so the composed text always parses and the
    // assert holds.
    auto url = parse("file://" + percentEncode(absolute, URLCharacterSet::URLPathAllowed));
    assert(url);
    return *url;
}

std::optional<URL> URL::resolve(std::string_view reference) const
{
    auto parsed = parse(reference);
    if (!parsed)
        return std::nullopt;
    return resolve(*parsed);
}

std::optional<URL> URL::resolve(const URL& reference) const
{
    const Parts& base = *m_parts;
    const Parts& ref = *reference.m_parts;
    // With neither side absolute there is no scheme to resolve against, so the answer is nothing.
    if (!ref.scheme.present && !base.scheme.present)
        return std::nullopt;

    Components target;
    // Follows RFC 3986 section 5.2.2; the fragment always comes from the reference.
    target.fragment = ref.optionalOf(ref.fragment);
    if (ref.scheme.present) {
        target.scheme = ref.optionalOf(ref.scheme);
        target.authority = ref.optionalOf(ref.authority);
        target.path = removeDotSegments(ref.of(ref.path));
        target.query = ref.optionalOf(ref.query);
    } else {
        target.scheme = base.optionalOf(base.scheme);
        if (ref.authority.present) {
            target.authority = ref.optionalOf(ref.authority);
            target.path = removeDotSegments(ref.of(ref.path));
            target.query = ref.optionalOf(ref.query);
        } else {
            target.authority = base.optionalOf(base.authority);
            std::string_view refPath = ref.of(ref.path);
            // An empty reference path keeps the base path unchanged and also keeps the base query
            // unless the reference has a query of its own.
            if (refPath.empty()) {
                target.path = base.of(base.path);
                target.query = ref.query.present ? ref.optionalOf(ref.query) : base.optionalOf(base.query);
            } else {
                if (refPath.starts_with('/'))
                    target.path = removeDotSegments(refPath);
                else {
                    std::string_view basePath = base.of(base.path);
                    std::string merged;
                    if (base.authority.present && basePath.empty())
                        merged = "/";
                    else if (size_t slash = basePath.rfind('/'); slash != std::string_view::npos)
                        merged = basePath.substr(0, slash + 1);
                    merged += refPath;
                    target.path = removeDotSegments(merged);
                }
                target.query = ref.optionalOf(ref.query);
            }
        }
    }
    // The composed text is parsed again, so a result that fails the component checks comes back as
    // nothing.
    return parse(compose(target));
}

const std::string& URL::absoluteString() const
{
    // The text exactly as it was given to parse, neither normalised nor decoded.
    return m_parts->text;
}

bool URL::isRelative() const
{
    return !m_parts->scheme.present;
}

std::string URL::scheme() const
{
    return std::string(m_parts->of(m_parts->scheme));
}

bool URL::schemeIs(std::string_view other) const
{
    std::string_view mine = m_parts->of(m_parts->scheme);
    // Compared ASCII case-insensitively, so "Assets-Library" matches "assets-library"; a URL
    // without a scheme matches nothing.
    if (!m_parts->scheme.present || mine.size() != other.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i) {
        if (asciiLower(mine[i]) != asciiLower(other[i]))
            return false;
    }
    return true;
}

std::optional<std::string> URL::percentEncodedHost() const
{
    if (!m_parts->host.present || m_parts->host.length == 0)
        return std::nullopt;
    return std::string(m_parts->of(m_parts->host));
}

std::optional<std::string> URL::host() const
{
    auto host = percentEncodedHost();
    if (!host)
        return std::nullopt;
    // A bracketed literal loses its brackets and is not decoded, so "[::1]" gives "::1"; a
    // registered name has its escapes decoded.
    if (host->starts_with('['))
        return host->substr(1, host->size() - 2);
    return decodeBytes(*host);
}

std::optional<int> URL::port() const
{
    return m_parts->port;
}

std::optional<std::string> URL::user() const
{
    if (!m_parts->userInfo.present)
        return std::nullopt;
    std::string_view info = m_parts->of(m_parts->userInfo);
    // The user is everything before the first ":", or all of the user info when it has none.
    return decodeBytes(info.substr(0, info.find(':')));
}

std::optional<std::string> URL::password() const
{
    if (!m_parts->userInfo.present)
        return std::nullopt;
    std::string_view info = m_parts->of(m_parts->userInfo);
    size_t colon = info.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // Everything after the first ":" is the password, so "u:p:q" gives "p:q".
    return decodeBytes(info.substr(colon + 1));
}

std::string URL::path() const
{
    return decodeBytes(m_parts->of(m_parts->path));
}

std::string URL::percentEncodedPath() const
{
    return std::string(m_parts->of(m_parts->path));
}

std::optional<std::string> URL::query() const
{
    // Query and fragment are returned still percent-encoded.
    return m_parts->optionalOf(m_parts->query);
}

std::optional<std::string> URL::fragment() const
{
    return m_parts->optionalOf(m_parts->fragment);
}

std::string URL::resourceSpecifier() const
{
    // The text after "scheme:": "mailto:a@b" gives "a@b".
    size_t start = m_parts->scheme.present ? m_parts->scheme.length + 1 : 0;
    return m_parts->text.substr(start);
}

std::string URL::lastPathComponent() const
{
    std::string path = this->path();
    if (path.empty())
        return path;
    // Trailing slashes are ignored: "/a/b/" gives "b", and a path of slashes alone gives "/".
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return "/";
    size_t slash = path.rfind('/', end);
    size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

std::string URL::pathExtension() const
{
    std::string component = lastPathComponent();
    size_t dot = component.rfind('.');
    // Only the last dot counts and a leading dot does not: "a.tar.gz" gives "gz", ".profile" gives
    // nothing.
    if (dot == std::string::npos || dot == 0 || component == "/")
        return {};
    return component.substr(dot + 1);
}

namespace {

Components componentsOf(const URL::Parts& parts)
{
    // The components stay percent-encoded, so composing them again reproduces the text.
    return Components {
        parts.optionalOf(parts.scheme),
        parts.optionalOf(parts.authority),
        std::string(parts.of(parts.path)),
        parts.optionalOf(parts.query),
        parts.optionalOf(parts.fragment),
    };
}

} // namespace

URL URL::URLByDeletingLastPathComponent() const
{
    Components components = componentsOf(*m_parts);
    std::string_view path = components.path;
    size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return *this; // Empty, or only slashes: there is no component to delete.
    size_t slash = path.rfind('/', end);
    // "/a/b/" becomes "/a/", and a single relative segment "a" becomes an empty path.
    components.path = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    auto url = parse(compose(components));
    assert(url);
    return *url;
}

URL URL::URLByAppendingPathComponent(std::string_view component) const
{
    Components components = componentsOf(*m_parts);
    bool needsSlash = components.path.empty() ? components.authority.has_value() : !components.path.ends_with('/');
    if (needsSlash)
        components.path += '/';
    // The path set leaves "/" unescaped, so a component holding "/" adds more than one segment.
    components.path += percentEncode(component, URLCharacterSet::URLPathAllowed);
    auto url = parse(compose(components));
    assert(url);
    return *url;
}

namespace {

std::uint8_t allowedClasses(URLCharacterSet set)
{
    switch (set) {
    case URLCharacterSet::URLUserAllowed:
    case URLCharacterSet::URLPasswordAllowed:
        return Unreserved | SubDelim;
    case URLCharacterSet::URLHostAllowed:
        // Brackets are allowed only in the host set, for IP literals.
        return Unreserved | SubDelim | Colon | Bracket;
    case URLCharacterSet::URLPathAllowed:
        return kPathChars;
    case URLCharacterSet::URLQueryAllowed:
    case URLCharacterSet::URLFragmentAllowed:
        return kQueryChars;
    }
    return 0;
}

void appendEscape(std::string& out, unsigned char byte)
{
    // Escapes use upper-case hex: space gives "%20" and 0xE9 gives "%E9".
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

} // namespace

std::string percentEncode(std::string_view text, URLCharacterSet set)
{
    std::uint8_t allowed = allowedClasses(set);
    // The path set is the only one that leaves out a sub-delimiter: ";" once
    // started path parameters and is still escaped there.
    bool escapeSemicolon = set == URLCharacterSet::URLPathAllowed;
    std::string out;
    out.reserve(text.size());
    // "%" and every byte from 0x80 up belong to no class and are always escaped, so "%20" becomes
    // "%2520".
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((kClasses[byte] & allowed) && !(escapeSemicolon && c == ';'))
            out += c;
        else
            appendEscape(out, byte);
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    // Every escape is checked before any is decoded, so a malformed one makes the whole result
    // nothing.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        i += 2;
    }
    std::string decoded = decodeBytes(text);
    // Decoded bytes must form valid UTF-8: "%C3%A9" gives "é", while "%FF" gives nothing.
    if (!isValidUTF8(decoded))
        return std::nullopt;
    return decoded;
}

std::string percentEncodeIllegalURLCharacters(std::string_view text)
{
    // Locate the authority, the one place where brackets belong.
    size_t position = 0;
    // The scheme is found with the same rule as isScheme, only to learn where an authority could
    // begin.
    if (!text.empty() && isAlpha(text[0])) {
        size_t end = 1;
        while (end < text.size() && (isAlpha(text[end]) || (text[end] >= '0' && text[end] <= '9') || text[end] == '+'
                   || text[end] == '-' || text[end] == '.'))
            ++end;
        if (end < text.size() && text[end] == ':')
            position = end + 1;
    }
    size_t authorityBegin = std::string_view::npos;
    size_t authorityEnd = std::string_view::npos;
    if (text.substr(position, 2) == "//") {
        authorityBegin = position + 2;
        authorityEnd = std::min(text.find_first_of("/?#", authorityBegin), text.size());
    }

    std::string out;
    out.reserve(text.size());
    bool seenHash = false;
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Controls, space, DEL and bytes above it, and the listed delimiters are escaped, "%"
        // among them, so existing escapes are escaped again.
        bool illegal = byte <= 0x20 || byte >= 0x7F || std::string_view("\"%<>\\^`{|}").find(char(byte)) != std::string_view::npos;
        if (byte == '[' || byte == ']')
            illegal = authorityBegin == std::string_view::npos || i < authorityBegin || i >= authorityEnd;
        if (byte == '#') {
            illegal = seenHash;
            seenHash = true;
        }
        if (illegal)
            appendEscape(out, byte);
        else
            out += char(byte);
    }
    return out;
}

} // namespace platform
