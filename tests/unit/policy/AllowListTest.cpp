/*
 * Tests the AMB allow list. AMBAllowListEntry::parse splits an entry into scheme, host, port and
 * path captures. AMBAllowListPattern turns each capture into an escaped, "$"-terminated regex and
 * matches URLs. AMBAllowList combines patterns with a scheme test and logs rejections. The tests
 * cover the entry grammar, regex building, URL decisions, star entries, scheme permission,
 * logging, the rejection format string, IPv4 recognition and port parsing.
 */
#include <gtest/gtest.h>

#include "AMBAllowList.h"
#include "Platform/Log.h"

using platform::URL;
using std::nullopt;
using std::optional;
using std::string;
using std::vector;

namespace {

// An unparseable URL records a failure and falls back to "invalid:", so the remaining cases still
// run.
URL url(const char* text)
{
    auto parsed = URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*URL::parse("invalid:"));
}

} // namespace

TEST(AllowList, EntryGrammarCaptures)
{
    struct Case {
        const char* entry;
        AMBAllowListEntry expected;
    };
    const Case cases[] = {
        { "https://*.example.org/*", { "https", "*.example.org", nullopt, "/*" } },
        { "example.org", { nullopt, "example.org", nullopt, nullopt } },
        { "tel:*", { "tel", "*", nullopt, nullopt } },
        { "*://*/*", { "*", "*", nullopt, "/*" } },
        { "file://", { "file", nullopt, nullopt, nullopt } },
        { "https://example.org:8443/*", { "https", "example.org", "8443", "/*" } },
        { "/app/*", { nullopt, nullopt, nullopt, "/app/*" } },
        { "http:/x", { "http", "x", nullopt, nullopt } },
        { "http:///x", { "http", nullopt, nullopt, "/x" } },
        // A word before ":" is a scheme, so a bare host with a port is not.
        { "localhost:8080", { "localhost", "8080", nullopt, nullopt } },
        { "ht2tp://a", { nullopt, "ht2tp", nullopt, nullopt } },
        { "*x:y", { nullopt, "*", nullopt, nullopt } },
        // Unparseable tails are left out.
        { "http://exa*mple.org/x", { "http", "exa", nullopt, nullopt } },
        { "*./x", { nullopt, "*", nullopt, nullopt } },
        { "h://a:/p", { "h", "a", nullopt, nullopt } },
        { "::::", { nullopt, nullopt, nullopt, nullopt } },
        { "", { nullopt, nullopt, nullopt, nullopt } },
        // "." stops at a line break.
        { "https://a/b\nc", { "https", "a", nullopt, "/b" } },
        { "https://a/b\xE2\x80\xA8"
          "c",
            { "https", "a", nullopt, "/b" } },
        { "https://\xC3\xA9.org:99999999999/\xC3\xA9", { "https", "\xC3\xA9.org", "99999999999", "/\xC3\xA9" } },
    };
    for (const auto& c : cases) {
        auto parts = AMBAllowListEntry::parse(c.entry);
        EXPECT_EQ(parts.scheme, c.expected.scheme) << c.entry;
        EXPECT_EQ(parts.host, c.expected.host) << c.entry;
        EXPECT_EQ(parts.port, c.expected.port) << c.entry;
        EXPECT_EQ(parts.path, c.expected.path) << c.entry;
    }
}

TEST(AllowList, RegexFromPattern)
{
    const std::tuple<const char*, bool, const char*> cases[] = {
        { "example.org", false, "example\\.org$" },
        { "*", false, "\\*$" },
        { "/app/*", true, "\\/app(\\/.*)?$" },
        { "/app/*", false, "\\/app\\/\\*$" },
        { "/*.html", true, "\\/.*\\.html$" },
        { "/a\\*", true, "\\/a\\\\.*$" },
        { "(x)|{y}^$?+[", false, "\\(x\\)\\|\\{y\\}\\^\\$\\?\\+\\[$" },
        { "]-#", false, "]-#$" },
    };
    for (const auto& [pattern, wildcards, expected] : cases)
        EXPECT_EQ(AMBAllowListPattern::regexFromPattern(pattern, wildcards), expected) << pattern;
}

TEST(AllowList, URLIsAllowed)
{
    struct Case {
        vector<string> entries;
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        // An empty list rejects, even where the scheme test passes.
        { {}, "http://example.org/", false },
        { { "*" }, "anything:at-all", true },
        { { "https://a.org", "*", "https://b.org" }, "ftp://c.org/", true },
        // No scheme: http and https; scheme and host ignore case.
        { { "*.example.org" }, "HTTP://A.EXAMPLE.ORG/", true },
        { { "*.example.org" }, "https://example.org", true },
        { { "*.example.org" }, "https://x.y.example.org/z", true },
        { { "*.example.org" }, "https://badexample.org/", false },
        { { "*.example.org" }, "https://a.example.org.evil.com/", false },
        { { "*.example.org" }, "ftp://a.example.org/", false },
        { { "example.org" }, "https://www.example.org/", false },
        // Paths respect case; "/app/*" covers the folder itself.
        { { "https://x.org/App/*" }, "https://x.org/app/a", false },
        { { "https://x.org/App/*" }, "https://x.org/App/a", true },
        { { "https://x.org/app/*" }, "https://x.org/app", true },
        { { "https://x.org/app/*" }, "https://x.org/app/", true },
        { { "https://x.org/app/*" }, "https://x.org/app/a/b?q#f", true },
        { { "https://x.org/app/*" }, "https://x.org/app%2Fa", true },
        { { "https://x.org/app/*" }, "https://x.org/apple", false },
        { { "https://x.org/app/*" }, "https://x.org", false },
        { { "https://x.org/*.html" }, "https://x.org/a/b.html", true },
        { { "https://x.org/*.html" }, "https://x.org/b.htm", false },
        // A port must be written in the URL.
        { { "https://example.org:8443/*" }, "https://example.org/x", false },
        { { "https://example.org:8443/*" }, "https://example.org:443/x", false },
        { { "https://example.org:8443/*" }, "https://example.org:8443/x", true },
        { { "file://" }, "file:///any/where", true },
        { { "file://" }, "content://any/where", false },
        // The default scheme stands for the four network schemes, at any port.
        { { "amb-default-scheme://example.org/*" }, "http://example.org/a", true },
        { { "amb-default-scheme://example.org/*" }, "HTTPS://example.org/a", true },
        { { "amb-default-scheme://example.org/*" }, "ftp://example.org/a", true },
        { { "amb-default-scheme://example.org/*" }, "ftps://example.org:21/a", true },
        { { "amb-default-scheme://example.org/*" }, "tel://example.org/a", false },
        { { "amb-default-scheme://example.org/*" }, "http://other.org/a", false },
        { { "amb-default-scheme://example.org/a%20b" }, "http://example.org/a%20b", false },
        { { "amb-default-scheme://example.org/a b" }, "http://example.org/a%20b?q", true },
        { { "amb-default-scheme://example.org:8080/*" }, "http://example.org:8080/a", false },
        // A star scheme covers every scheme.
        { { "*://*/*" }, "tel:123", true },
        { { "*://*/*" }, "custom://x/y", true },
        { { "*://example.org" }, "ftp://example.org", true },
        { { "tel:*" }, "tel:+123", true },
        { { "tel:*" }, "TEL:+123", true },
        { { "tel:*" }, "sms:123", false },
        // Permitted schemes are compared as the entry wrote them.
        { { "TEL:*" }, "tel:123", false },
        { { "app://localhost" }, "app://localhost/index.html", true },
        { { "app://localhost" }, "app://other/index.html", false },
        // An entry with no captures allows every web URL.
        { { "::::" }, "https://anywhere.org/", true },
        { { "::::" }, "tel:1", false },
        { { "https://exa*mple.org" }, "https://exa/", true },
        { { "https://exa*mple.org" }, "https://example.org/", false },
        { { "https://192.168.0.1" }, "https://192.168.0.1/", true },
        { { "https://192.168.0.1" }, "https://192.168.0.10/", false },
        { { "https://\xC3\xA9.org" }, "https://%C3%89.ORG/", true },
        // A relative reference has no scheme to pass.
        { { "example.org" }, "//example.org/", false },
    };
    // Each case builds a fresh list. Passing false keeps URLIsAllowed from logging rejections, and
    // the capture swallows the start-up messages.
    for (const auto& c : cases) {
        platform::LogCapture capture;
        AMBAllowList list(c.entries);
        EXPECT_EQ(list.URLIsAllowed(url(c.url), false), c.allowed) << c.url << " with " << testing::PrintToString(c.entries);
    }
}

TEST(AllowList, StarEntryGrantsUnlimitedAccessForGood)
{
    platform::LogCapture capture;
    AMBAllowList list({ "tel:*", "https://a.org" });
    EXPECT_TRUE(list.allowList());
    // The set keeps each entry's scheme as written. Entries with no scheme add nothing.
    EXPECT_EQ(list.permittedSchemes(), std::set<string>({ "tel", "https" }));

    // The first "*" empties the allow list and clears permitted schemes. The second "*" and
    // "sms:*" change nothing, and the unlimited-access message appears only once.
    list.addAllowListEntry("*");
    list.addAllowListEntry("*");
    list.addAllowListEntry("sms:*");
    EXPECT_FALSE(list.allowList());
    EXPECT_FALSE(list.permittedSchemes());
    EXPECT_EQ(capture.lines(), vector<string>({ "Unlimited access to network resources" }));
    EXPECT_TRUE(list.URLIsAllowed(url("anything:x")));

    // A star scheme only opens the scheme test.
    AMBAllowList starScheme({ "*://example.org" });
    EXPECT_TRUE(starScheme.allowList());
    // The list stays, but permitted schemes are cleared, so any scheme passes the scheme test.
    EXPECT_FALSE(starScheme.permittedSchemes());
}

TEST(AllowList, SchemeIsAllowed)
{
    // http, https, ftp and ftps always pass. Other schemes pass only when an entry wrote them in
    // exactly that case.
    AMBAllowList list({ "tel:*", "Sms:*", "example.org" });
    EXPECT_EQ(list.permittedSchemes(), std::set<string>({ "tel", "Sms" }));
    const std::pair<const char*, bool> cases[] = {
        { "http", true }, { "https", true }, { "ftp", true }, { "ftps", true }, { "tel", true },
        { "Sms", true }, { "sms", false }, { "mailto", false }, { "", false },
    };
    for (const auto& [scheme, allowed] : cases)
        EXPECT_EQ(list.schemeIsAllowed(scheme), allowed) << scheme;
}

TEST(AllowList, RejectionIsLoggedOnce)
{
    AMBAllowList list({ "https://a.org/*", "amb-default-scheme://b.org/x", "tel:*" });
    // logged marks URLs the list rejects. These must log one line on the default call and nothing
    // on the call that passes false.
    const std::pair<const char*, bool> cases[] = {
        { "https://c.org/x?y#z", true },
        { "http://b.org/y", true }, // The default-scheme test is silent.
        { "mailto:x@a.org", true }, // Rejected by the scheme test.
        { "https://a.org/x", false },
        { "tel:1", false },
    };
    for (const auto& [text, logged] : cases) {
        platform::LogCapture capture;
        EXPECT_EQ(list.URLIsAllowed(url(text)), !logged) << text;
        vector<string> expected;
        if (logged)
            expected.push_back("ERROR allowList rejection: url='" + string(text) + "'");
        EXPECT_EQ(capture.lines(), expected) << text;

        capture.clear();
        list.URLIsAllowed(url(text), false);
        EXPECT_TRUE(capture.lines().empty()) << text;
    }
}

TEST(AllowList, RejectionFormat)
{
    AMBAllowList list;
    EXPECT_EQ(list.allowListRejectionFormatString(), kAMBDefaultAllowListRejectionString);
    // Each "%@" becomes the URL text and "%%" becomes "%". Other specifiers such as "%d" stay as
    // they are, and the URL's own "%41" is not expanded.
    list.setAllowListRejectionFormatString("denied %@ (100%%, %d) %@");
    EXPECT_EQ(list.errorStringForURL(url("https://x/%41")), "denied https://x/%41 (100%, %d) https://x/%41");
}

TEST(AllowList, IsIPv4Address)
{
    // Four dot-separated parts, each a number from 0 to 255 or "*"; leading zeros are accepted.
    // Missing or extra parts, empty parts, signs, spaces, overflow and mixed digit-star parts
    // fail.
    const std::pair<const char*, bool> cases[] = {
        { "192.168.0.1", true }, { "0.0.0.0", true }, { "255.255.255.255", true }, { "10.*.*.*", true },
        { "*.*.*.*", true }, { "010.1.1.1", true }, { "256.1.1.1", false }, { "1.2.3", false },
        { "1.2.3.4.5", false }, { "1.2.3.4.", false }, { "1..3.4", false }, { "a.b.c.d", false },
        { "-1.2.3.4", false }, { " 1.2.3.4", false }, { "1.2.3.99999999999", false }, { "1*.2.3.4", false },
        { "", false },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AMBAllowList::isIPv4Address(text), expected) << text;
}

TEST(AllowList, PatternPortReadsLikeACInteger)
{
    // "080" reads as 80, and "*" matches any port. "99999999999" matches nothing, not even 65535.
    // "x" reads as 0, so it matches only a URL that writes port 0 explicitly.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "8080", "http://h:8080/", true },
        { "080", "http://h:80/", true },
        { "*", "http://h/", true },
        { "99999999999", "http://h:65535/", false },
        { "x", "http://h:0/", true },
        { "x", "http://h/", false },
    };
    for (const auto& [port, text, matches] : cases)
        EXPECT_EQ(AMBAllowListPattern(nullopt, nullopt, port, nullopt).matches(url(text)), matches) << port << " " << text;
}
