/*
 * Covers platform::URL and its percent-encoding helpers. It checks parsing into decoded components
 * while keeping the exact text, and rejecting text that is no URI reference. It also checks
 * resolving references against a base, file URLs built from paths, and last-path-component
 * operations. The last checks cover the character sets used to encode and decode. Most tests are
 * tables whose rows all pass the same checks, with the input streamed out on failure.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/URL.h"

using platform::URL;
using platform::URLCharacterSet;
using std::nullopt;
using std::optional;
using std::string;

TEST(URL, ParsesComponents)
{
    // Expected components of one parse; nullopt means the component is absent, which differs from
    // present but empty.
    struct Case {
        const char* text;
        const char* scheme;
        optional<string> host;
        optional<int> port;
        const char* path;
        optional<string> query;
        optional<string> fragment;
        optional<string> user;
        optional<string> password;
    };
    const Case cases[] = {
        { "https://us%20er:pa:ss@Example.COM:8443/a%20b/c.txt?x=1&y=%2F#frag/?", "https", "Example.COM", 8443,
            "/a b/c.txt", "x=1&y=%2F", "frag/?", "us er", "pa:ss" },
        { "http://[::1]:80/", "http", "::1", 80, "/", nullopt, nullopt, nullopt, nullopt },
        { "http://[v7.a:b]/", "http", "v7.a:b", nullopt, "/", nullopt, nullopt, nullopt, nullopt },
        { "http://a%2Eb/", "http", "a.b", nullopt, "/", nullopt, nullopt, nullopt, nullopt },
        { "file:///tmp/a%20b/", "file", nullopt, nullopt, "/tmp/a b/", nullopt, nullopt, nullopt, nullopt },
        { "http://a:/", "http", "a", nullopt, "/", nullopt, nullopt, nullopt, nullopt },
        { "http://u@a", "http", "a", nullopt, "", nullopt, nullopt, "u", nullopt },
        { "mailto:a@b.c?subject=x", "mailto", nullopt, nullopt, "a@b.c", "subject=x", nullopt, nullopt, nullopt },
        { "tel:+1-555", "tel", nullopt, nullopt, "+1-555", nullopt, nullopt, nullopt, nullopt },
        { "HTTP://A/?#", "HTTP", "A", nullopt, "/", "", "", nullopt, nullopt },
        { "a+b.c-d:x:y", "a+b.c-d", nullopt, nullopt, "x:y", nullopt, nullopt, nullopt, nullopt },
        { "//host:1/p", "", "host", 1, "/p", nullopt, nullopt, nullopt, nullopt },
        { "../a/b;c?q", "", nullopt, nullopt, "../a/b;c", "q", nullopt, nullopt, nullopt },
        { "a/b:c", "", nullopt, nullopt, "a/b:c", nullopt, nullopt, nullopt, nullopt },
        { "", "", nullopt, nullopt, "", nullopt, nullopt, nullopt, nullopt },
    };
    for (const auto& c : cases) {
        auto url = URL::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        // Parsing is lossless: the exact input comes back, whatever it decodes to.
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        // Relative means exactly that the scheme is empty.
        EXPECT_EQ(url->isRelative(), string(c.scheme).empty()) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
        EXPECT_EQ(url->user(), c.user) << c.text;
        EXPECT_EQ(url->password(), c.password) << c.text;
    }
}

TEST(URL, KeepsEncodedFormsAndComparesSchemesWithoutCase)
{
    auto url = URL::parse("HtTp://[::1]:8/a%2Fb?q%20#f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->percentEncodedHost(), "[::1]");
    // The encoded form keeps %2F, while path() decodes it, so the two slashes can no longer be
    // told apart there.
    EXPECT_EQ(url->percentEncodedPath(), "/a%2Fb");
    EXPECT_EQ(url->path(), "/a/b");
    // Everything after "scheme:" in encoded form; for a relative URL it is the whole text.
    EXPECT_EQ(url->resourceSpecifier(), "//[::1]:8/a%2Fb?q%20#f");
    // schemeIs and isFileURL compare the scheme without letter case.
    EXPECT_TRUE(url->schemeIs("http"));
    EXPECT_FALSE(url->schemeIs("https"));
    EXPECT_FALSE(url->isFileURL());
    EXPECT_TRUE(URL::parse("FILE:///x")->isFileURL());
    EXPECT_EQ(URL::parse("a/b")->resourceSpecifier(), "a/b");
    // Equality is textual, as for URLs made from text.
    EXPECT_EQ(*URL::parse("http://a/b"), *URL::parse("http://a/b"));
    EXPECT_FALSE(*URL::parse("http://a/b") == *URL::parse("HTTP://a/b"));
}

TEST(URL, RejectsTextThatIsNoURIReference)
{
    // Rejected are spaces and control characters anywhere, non-ASCII bytes, and characters outside
    // the URI grammar such as <, quotes, {, |, backslash, ^ and `. Brackets outside a host, a
    // second #, broken escapes, and schemes that are empty, start with a non-letter or contain _
    // are rejected too. So are ports like 99999, 8x or 1:2, unclosed, malformed or IPv4 bracketed
    // hosts, and a second @.
    const char* invalid[] = {
        "http://a b/", "http://a/b c", " http://a/", "http://a/\t", "http://a/\x01", "http://a/\x7F",
        "http://a/\xC3\xA9", "http://a/<x>", "http://a/\"", "http://a/{", "http://a/b|c", "http://a/b\\c",
        "http://a/^", "http://a/`", "http://a/[x]", "http://a/?[", "http://a/b#c#d", "http://a/%", "http://a/%4",
        "http://a/%zz", "http://a/?%g0", "1a:b", ":x", "-a:b", "a_b:c", "http://a:99999/", "http://a:8x/",
        "http://a:1:2/", "http://[::1/", "http://[zz]/", "http://[::1]x/", "http://[v.x]/", "http://[1.2.3.4]/",
        "http://a@b@c/", "http://a[b]/", "http://a%zz/", "http://u%@a/",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(URL::parse(text)) << text;
}

TEST(URL, ResolvesTheReferenceExamplesOfRFC3986)
{
    // Section 5.4, normal and abnormal examples.
    const std::pair<const char*, const char*> cases[] = {
        { "g:h", "g:h" }, { "g", "http://a/b/c/g" }, { "./g", "http://a/b/c/g" }, { "g/", "http://a/b/c/g/" },
        { "/g", "http://a/g" }, { "//g", "http://g" }, { "?y", "http://a/b/c/d;p?y" }, { "g?y", "http://a/b/c/g?y" },
        { "#s", "http://a/b/c/d;p?q#s" }, { "g#s", "http://a/b/c/g#s" }, { "g?y#s", "http://a/b/c/g?y#s" },
        { ";x", "http://a/b/c/;x" }, { "g;x", "http://a/b/c/g;x" }, { "g;x?y#s", "http://a/b/c/g;x?y#s" },
        { "", "http://a/b/c/d;p?q" }, { ".", "http://a/b/c/" }, { "./", "http://a/b/c/" }, { "..", "http://a/b/" },
        { "../", "http://a/b/" }, { "../g", "http://a/b/g" }, { "../..", "http://a/" }, { "../../", "http://a/" },
        { "../../g", "http://a/g" },
        { "../../../g", "http://a/g" }, { "../../../../g", "http://a/g" }, { "/./g", "http://a/g" },
        { "/../g", "http://a/g" }, { "g.", "http://a/b/c/g." }, { ".g", "http://a/b/c/.g" },
        { "g..", "http://a/b/c/g.." }, { "..g", "http://a/b/c/..g" }, { "./../g", "http://a/b/g" },
        { "./g/.", "http://a/b/c/g/" }, { "g/./h", "http://a/b/c/g/h" }, { "g/../h", "http://a/b/c/h" },
        { "g;x=1/./y", "http://a/b/c/g;x=1/y" }, { "g;x=1/../y", "http://a/b/c/y" }, { "g?y/./x", "http://a/b/c/g?y/./x" },
        { "g?y/../x", "http://a/b/c/g?y/../x" }, { "g#s/./x", "http://a/b/c/g#s/./x" },
        { "g#s/../x", "http://a/b/c/g#s/../x" }, { "http:g", "http:g" },
    };
    // The base the standard's examples are written against; every reference in the table must
    // resolve.
    auto base = URL::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    for (const auto& [reference, expected] : cases) {
        auto resolved = base->resolve(reference);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
    }
}

TEST(URL, ResolvesEdgeCases)
{
    struct Case {
        const char* base;
        const char* reference;
        optional<string> expected;
    };
    // A base with no path gains "/" before a segment but not before a query, and a fragment
    // replaces the base's fragment. A base with no authority, such as "mailto:x", swaps its last
    // segment. Dot segments are removed even from an absolute reference. A relative base works
    // only when the reference brings its own scheme, and an invalid reference gives nothing.
    const Case cases[] = {
        { "http://a", "b", "http://a/b" },
        { "http://a", "?q", "http://a?q" },
        { "file:///www/error.html", "?error=Start%20Page", "file:///www/error.html?error=Start%20Page" },
        { "file:///www/index.html#top", "#f", "file:///www/index.html#f" },
        { "mailto:x", "y", "mailto:y" },
        // The dot segment keeps the first segment from reading as an authority.
        { "a:/b", "..//x", "a:/.//x" },
        { "http://a/b", "http://x/./y/../z", "http://x/z" },
        { "../a", "b", nullopt }, // Both relative.
        { "../a", "https://x/y", "https://x/y" },
        { "http://a/b", "c d", nullopt },
        { "http://a/b", "%zz", nullopt },
    };
    for (const auto& c : cases) {
        auto base = URL::parse(c.base);
        ASSERT_TRUE(base) << c.base;
        auto resolved = base->resolve(c.reference);
        EXPECT_EQ(resolved ? optional<string>(resolved->absoluteString()) : nullopt, c.expected)
            << c.base << " + " << c.reference;
    }
}

TEST(URL, FileURLsFromPaths)
{
    // Paths are encoded for a path, with ?, #, %, ; and brackets escaped as well. A directory gets
    // one trailing slash, and a path starting with "//" stays in the path under an empty authority
    // instead of naming a host.
    const std::tuple<const char*, bool, const char*> cases[] = {
        { "/tmp/a b/\xC3\xBC.txt", false, "file:///tmp/a%20b/%C3%BC.txt" },
        { "/x?y#z%;[]", false, "file:///x%3Fy%23z%25%3B%5B%5D" },
        { "/data/dir", true, "file:///data/dir/" },
        { "/data/dir/", true, "file:///data/dir/" },
        { "//server/share", false, "file:////server/share" },
    };
    for (const auto& [path, isDirectory, expected] : cases) {
        URL url = URL::fileURLWithPath(path, isDirectory);
        EXPECT_EQ(url.absoluteString(), expected) << path;
        EXPECT_TRUE(url.isFileURL());
        EXPECT_FALSE(url.host());
        // path() decodes back to the input, plus the slash added for a directory that lacked one.
        EXPECT_EQ(url.path(), string(path) + (isDirectory && !string(path).ends_with('/') ? "/" : "")) << path;
    }

    // Without the flag the file system decides, as for an existing directory.
    auto folder = std::filesystem::temp_directory_path() / "ambrel url test";
    // The folder name has spaces, so the check also covers their encoding.
    std::filesystem::create_directories(folder);
    // An existing directory gains the trailing slash; a path that does not exist gets none.
    EXPECT_TRUE(URL::fileURLWithPath(folder.string()).absoluteString().ends_with("ambrel%20url%20test/"));
    EXPECT_TRUE(URL::fileURLWithPath((folder / "missing").string()).absoluteString().ends_with("/missing"));
    std::filesystem::remove(folder);

    auto cwd = std::filesystem::current_path().string();
    // A relative path is made absolute against the current working directory.
    EXPECT_EQ(URL::fileURLWithPath("rel/x", false).path(), cwd + "/rel/x");
}

TEST(URL, PathComponents)
{
    struct Case {
        const char* text;
        const char* lastComponent;
        const char* extension;
        const char* deleted;
        const char* appended; // after appending "n m/x.y"
    };
    // The last component ignores query, fragment and a trailing slash and is decoded; for the root
    // it is "/". The extension follows the last dot in its own case and is empty for a leading-dot
    // name or a trailing dot. Appending encodes the space but keeps the slash, adds one separator
    // and keeps the query and fragment after the new path. Deleting leaves the parent with its
    // trailing slash.
    const Case cases[] = {
        { "http://h/a/b.tar.gz?q#f", "b.tar.gz", "gz", "http://h/a/?q#f", "http://h/a/b.tar.gz/n%20m/x.y?q#f" },
        { "http://h/a/MOVIE.MP4/", "MOVIE.MP4", "MP4", "http://h/a/", "http://h/a/MOVIE.MP4/n%20m/x.y" },
        { "http://h/a%20b", "a b", "", "http://h/", "http://h/a%20b/n%20m/x.y" },
        { "http://h/.profile", ".profile", "", "http://h/", "http://h/.profile/n%20m/x.y" },
        { "http://h/", "/", "", "http://h/", "http://h/n%20m/x.y" },
        { "http://h", "", "", "http://h", "http://h/n%20m/x.y" },
        { "file:///", "/", "", "file:///", "file:///n%20m/x.y" },
        { "name.", "name.", "", "", "name./n%20m/x.y" },
        { "", "", "", "", "n%20m/x.y" },
    };
    for (const auto& c : cases) {
        auto url = URL::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->lastPathComponent(), c.lastComponent) << c.text;
        EXPECT_EQ(url->pathExtension(), c.extension) << c.text;
        EXPECT_EQ(url->URLByDeletingLastPathComponent().absoluteString(), c.deleted) << c.text;
        EXPECT_EQ(url->URLByAppendingPathComponent("n m/x.y").absoluteString(), c.appended) << c.text;
    }
    // A first segment with ":" is kept from reading back as a scheme.
    EXPECT_EQ(URL::parse("")->URLByAppendingPathComponent("a:b").absoluteString(), "./a:b");
}

TEST(URL, PercentEncodingSetsLeaveExactlyTheirCharacters)
{
    // The printable ASCII characters each set encodes; letters, digits and
    // "-._~" are never among them, and "%" and space always are.
    const std::pair<URLCharacterSet, std::string> sets[] = {
        { URLCharacterSet::URLUserAllowed, " \"#%/:<>?@[\\]^`{|}" },
        { URLCharacterSet::URLPasswordAllowed, " \"#%/:<>?@[\\]^`{|}" },
        { URLCharacterSet::URLHostAllowed, " \"#%/<>?@\\^`{|}" },
        { URLCharacterSet::URLPathAllowed, " \"#%;<>?[\\]^`{|}" },
        { URLCharacterSet::URLQueryAllowed, " \"#%<>[\\]^`{|}" },
        { URLCharacterSet::URLFragmentAllowed, " \"#%<>[\\]^`{|}" },
    };
    for (const auto& [set, encoded] : sets) {
        // Runs from space up to "~", stopping before DEL; a character counts as encoded when its
        // output differs from it.
        for (char c = 0x20; c < 0x7F; ++c) {
            bool expectEncoded = encoded.find(c) != string::npos;
            string out = platform::percentEncode(string(1, c), set);
            EXPECT_EQ(out != string(1, c), expectEncoded) << int(set) << " '" << c << "'";
        }
        // Non-ASCII bytes and controls, DEL included, are always encoded, byte by byte in
        // upper-case hex.
        EXPECT_EQ(platform::percentEncode("\xC3\xA9\n\x7F", set), "%C3%A9%0A%7F");
    }
    // Slash is allowed in a path, but "?" is not.
    EXPECT_EQ(platform::percentEncode("a b/c?d", URLCharacterSet::URLPathAllowed), "a%20b/c%3Fd");
}

TEST(URL, PercentDecoding)
{
    // Decoding fails on malformed escapes and on anything that is not valid UTF-8 once decoded,
    // such as truncated, overlong, surrogate or out-of-range sequences. Raw UTF-8 passes through,
    // "+" stays a plus, and %00 gives a real NUL byte.
    const std::pair<const char*, optional<string>> cases[] = {
        { "a%20b%2fc", "a b/c" },
        { "caf%C3%A9", "caf\xC3\xA9" },
        { "caf\xC3\xA9", "caf\xC3\xA9" },
        { "%00", string(1, '\0') },
        { "a+b", "a+b" },
        { "", "" },
        { "%", nullopt },
        { "%4", nullopt },
        { "%zz", nullopt },
        { "a%2", nullopt },
        { "%C3", nullopt }, // Truncated sequence.
        { "%FF", nullopt },
        { "%C0%AF", nullopt }, // Overlong "/".
        { "%ED%A0%80", nullopt }, // Surrogate.
        { "%F4%90%80%80", nullopt }, // Past U+10FFFF.
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(platform::percentDecode(text), expected) << text;

    const string samples[] = { "a b%c/d?e#f;g", "\xE2\x82\xAC \xF0\x9F\x98\x80", "[::1]:80" };
    // Encoding with any of these sets and then decoding gives the sample back unchanged,
    // multi-byte characters included.
    for (const auto& sample : samples) {
        for (auto set : { URLCharacterSet::URLUserAllowed, URLCharacterSet::URLHostAllowed, URLCharacterSet::URLPathAllowed,
                 URLCharacterSet::URLQueryAllowed })
            EXPECT_EQ(platform::percentDecode(platform::percentEncode(sample, set)), sample) << sample;
    }
}

TEST(URL, EncodingIllegalCharactersMakesParseableText)
{
    // Only characters that can never stand in a URL are encoded: spaces, non-ASCII bytes,
    // controls, |, quotes, angle brackets, backslash, ^, `, braces, a second # and brackets
    // outside a host. An existing % is encoded too, so "%20" becomes "%2520". Reserved characters
    // such as $,;:@&=+!*'()~ stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        { "http://h/a b/\xC3\xBC?q=1&r=a|b#f#g", "http://h/a%20b/%C3%BC?q=1&r=a%7Cb#f%23g" },
        { "http://[::1]:8/x[1]?y[]=2", "http://[::1]:8/x%5B1%5D?y%5B%5D=2" },
        { "ambfile://localhost/persistent/a%20b", "ambfile://localhost/persistent/a%2520b" },
        { "/p/\"<>\\^`{}\t", "/p/%22%3C%3E%5C%5E%60%7B%7D%09" },
        { "https://u:p@h/$,;:@&=+!*'()~", "https://u:p@h/$,;:@&=+!*'()~" },
        { "[x]", "%5Bx%5D" },
    };
    for (const auto& [text, expected] : cases) {
        string encoded = platform::percentEncodeIllegalURLCharacters(text);
        EXPECT_EQ(encoded, expected) << text;
        // Every result parses, and decoding it gives back the original text, which is why a
        // literal % has to become %25.
        EXPECT_TRUE(URL::parse(encoded)) << encoded;
        EXPECT_EQ(platform::percentDecode(encoded), text);
    }
}
