#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// An RFC 3986 URI reference: an absolute URL ("https://host/a?b#c") or a
/// relative reference ("../a", "?q", ""), kept as written. Immutable and
/// backed by shared text, so copies are cheap and may be read from any thread.
///
/// Parsing is strict, the way URLs are made from text everywhere in the
/// host: spaces, control characters, non-ASCII bytes, characters RFC 3986
/// allows in no component ("<", "\"", "{", a second "#", ...), malformed "%"
/// escapes, bad IPv6 literals and ports above 65535 all make text
/// unparseable. Text from the page that may hold such characters goes
/// through percentEncodeIllegalURLCharacters first.
///
/// Accessors return the scheme, query and fragment as written, and the host,
/// user, password and path percent-decoded.
class URL {
public:
    /// Nothing when the text is not a URI reference.
    static std::optional<URL> parse(std::string_view text);
    /// A "file://" URL for a native path, percent-encoded with the path set.
    /// A relative path is taken from the current directory; a path naming an
    /// existing directory gets a trailing "/" (the file system is asked).
    static URL fileURLWithPath(std::string_view path);
    static URL fileURLWithPath(std::string_view path, bool isDirectory);

    /// RFC 3986 section 5.2 resolution of a reference against this URL.
    /// Nothing when the reference does not parse, or when both are relative.
    std::optional<URL> resolve(std::string_view reference) const;
    std::optional<URL> resolve(const URL& reference) const;

    /// The whole text; for a relative reference, the reference itself.
    const std::string& absoluteString() const;
    /// True when there is no scheme.
    bool isRelative() const;

    /// As written; empty for a relative reference.
    std::string scheme() const;
    /// ASCII case-insensitive scheme comparison.
    bool schemeIs(std::string_view scheme) const;
    bool isFileURL() const { return schemeIs("file"); }

    /// Percent-decoded, without the brackets of an IPv6 literal. Nothing when
    /// there is no authority or the host is empty ("file:///tmp").
    std::optional<std::string> host() const;
    /// As written, brackets included; nothing in the same cases as host().
    std::optional<std::string> percentEncodedHost() const;
    /// Nothing when no port digits were written.
    std::optional<int> port() const;
    /// Percent-decoded; nothing without a user part.
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;

    /// Percent-decoded bytes (not necessarily UTF-8). A trailing "/" is kept.
    std::string path() const;
    std::string percentEncodedPath() const;
    /// As written, without the "?"; empty (not nothing) for a bare "?".
    std::optional<std::string> query() const;
    /// As written, without the "#".
    std::optional<std::string> fragment() const;
    /// Everything after "scheme:"; the whole text for a relative reference.
    std::string resourceSpecifier() const;

    /// The last segment of the decoded path, trailing "/" ignored; "/" for
    /// the root and empty for an empty path.
    std::string lastPathComponent() const;
    /// The text after the last "." of lastPathComponent(); empty when there
    /// is none or the dot starts the component (".profile").
    std::string pathExtension() const;
    /// The path up to and including its second-to-last "/"; the root stays.
    /// Query and fragment are kept.
    URL URLByDeletingLastPathComponent() const;
    /// Appends one component (percent-encoded with the path set, so "/" in it
    /// separates segments), adding the "/" between. Query and fragment kept.
    URL URLByAppendingPathComponent(std::string_view component) const;

    /// Exact comparison of the texts, as URLs from text compare.
    friend bool operator==(const URL& a, const URL& b) { return a.absoluteString() == b.absoluteString(); }

    /// The parsed text; defined in URL.cpp only.
    struct Parts;

private:
    explicit URL(std::shared_ptr<const Parts> parts);

    std::shared_ptr<const Parts> m_parts;
};

/// The character sets of percent-encoding, each the characters left as they
/// are: unreserved = ALPHA DIGIT "-" "." "_" "~", sub-delims = "!$&'()*+,;=".
/// "%", space, controls and bytes above 127 are encoded in every set.
enum class URLCharacterSet {
    URLUserAllowed, // unreserved, sub-delims
    URLPasswordAllowed, // unreserved, sub-delims
    URLHostAllowed, // unreserved, sub-delims, ":" "[" "]"
    URLPathAllowed, // unreserved, sub-delims except ";", ":" "@" "/"
    URLQueryAllowed, // unreserved, sub-delims, ":" "@" "/" "?"
    URLFragmentAllowed, // the same as the query set
};

/// Encodes every byte outside the set as "%XX" (upper-case hex).
std::string percentEncode(std::string_view text, URLCharacterSet allowed);

/// Decodes "%XX" escapes. Nothing when an escape is malformed ("%", "%4",
/// "%zz") or the decoded bytes are not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

/// Makes URL text out of arbitrary text by encoding only the characters that
/// may never stand in a URL: controls, space, bytes above 127 and
/// `"%<>\^`{|}`, plus "#" after the first one and "[" "]" outside the
/// authority (where they enclose an IPv6 literal). URL punctuation such as
/// "/?:@&=+$,;" stays, so the result keeps the structure the text had.
/// Existing escapes are encoded again; decode first to normalise them.
std::string percentEncodeIllegalURLCharacters(std::string_view text);

} // namespace platform
