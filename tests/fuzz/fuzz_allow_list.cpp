// Input: one allow-list entry, a newline, then URL text. The entry becomes a
// list that judges the URL; the URL text also goes through parsing,
// resolution and percent-coding, with their round trips checked. The entry's
// captures are compared with the grammar run by PCRE2 itself.

#include <cstdint>
#include <cstdlib>
#include <glib.h>
#include <string>
#include <string_view>

// Must precede pcre2.h. It selects 8-bit code units for the unsuffixed PCRE2 names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "AMBAllowList.h"
#include "Platform/Log.h"
#include "Platform/URL.h"

using platform::URL;
using platform::URLCharacterSet;

namespace {

// abort makes the fuzzer record any failed check as a crash.
void check(bool condition)
{
    if (!condition)
        abort();
}

// The entry grammar with "." excluding every line terminator, as the
// hand-written parser reads it.
AMBAllowListEntry oracleParse(std::string_view entry)
{
    // Compiled once, on the first call, and kept for the life of the process.
    static pcre2_code* code = [] {
        // All parts are optional and the match is anchored. Group 2 is the scheme, 3 the host, 7
        // the port digits and 8 the path. For example, "*.host.test:80/a" gives no scheme, host
        // "*.host.test", port "80" and path "/a"; the scheme alternative fails at "." after "*".
        const char* pattern = "(*ANY)^((\\*|[A-Za-z-]+):/?/?)?(((\\*\\.)?[^*/:]+)|\\*)?(:(\\d+))?(/.*)?";
        int error = 0;
        PCRE2_SIZE offset = 0;
        auto* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
            &offset, nullptr);
        check(compiled != nullptr);
        return compiled;
    }();
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    // The pattern was compiled with PCRE2_UTF, so invalid UTF-8 would make this fail; the caller
    // only passes validated entries.
    int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(entry.data()), entry.size(), 0, 0, data, nullptr);
    // Any valid input matches, even an empty one. result is one more than the highest group set.
    check(result > 0);
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    auto group = [&](int index) -> std::optional<std::string> {
        // Slots at or past result are not reliable, hence that test before PCRE2_UNSET.
        if (index >= result || ovector[2 * index] == PCRE2_UNSET)
            return std::nullopt;
        return std::string(entry.substr(ovector[2 * index], ovector[2 * index + 1] - ovector[2 * index]));
    };
    // Fields go in the order scheme, host, port, path.
    AMBAllowListEntry parts { group(2), group(3), group(7), group(8) };
    pcre2_match_data_free(data);
    return parts;
}

void exerciseURL(const URL& url)
{
    // Printing a URL and parsing it again must give an equal URL.
    auto reparsed = URL::parse(url.absoluteString());
    check(reparsed && *reparsed == url);

    static const URL base = *URL::parse("http://a/b/c/d;p?q");
    auto resolved = base.resolve(url);
    check(resolved.has_value());
    // Resolving anything against the absolute base must give an absolute URL, and resolving that
    // result again must leave it unchanged.
    check(!resolved->isRelative());
    check(URL::parse(resolved->absoluteString()).has_value());
    auto again = base.resolve(*resolved);
    check(again && *again == *resolved);
    // Only absolute URLs serve as a base here.
    if (!url.isRelative()) {
        auto relative = url.resolve("../x?y#z");
        check(relative.has_value());
    }

    (void)url.host();
    (void)url.user();
    (void)url.password();
    (void)url.resourceSpecifier();
    (void)url.pathExtension();
    (void)url.URLByDeletingLastPathComponent();
    (void)url.URLByAppendingPathComponent(url.path());

    std::string path = url.path();
    // Encoding the decoded path for the path set and then decoding it must agree with decoding the
    // URL's own encoded path.
    check(platform::percentDecode(platform::percentEncode(path, URLCharacterSet::URLPathAllowed)) == platform::percentDecode(url.percentEncodedPath()));
}

void exerciseText(std::string_view text)
{
    // The escape-then-decode round trip is checked only for valid UTF-8 text.
    bool isUTF8 = g_utf8_validate_len(text.data(), text.size(), nullptr);
    std::string encoded = platform::percentEncodeIllegalURLCharacters(text);
    if (isUTF8)
        check(platform::percentDecode(encoded) == std::string(text));

    // Only text that decodes is re-encoded. Each character set must then decode back to the same
    // bytes.
    if (auto decoded = platform::percentDecode(text)) {
        for (auto set : { URLCharacterSet::URLUserAllowed, URLCharacterSet::URLHostAllowed, URLCharacterSet::URLPathAllowed,
                 URLCharacterSet::URLQueryAllowed }) {
            std::string reencoded = platform::percentEncode(*decoded, set);
            check(platform::percentDecode(reencoded) == decoded);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view entry = input.substr(0, newline);
    // Without a newline, the whole input is the entry and the URL text is empty.
    std::string_view urlText = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    platform::LogCapture capture;

    auto parts = AMBAllowListEntry::parse(entry);
    // The oracle only sees UTF-8 entries, matching PCRE2_UTF.
    if (g_utf8_validate_len(entry.data(), entry.size(), nullptr))
        check(parts == oracleParse(entry));

    AMBAllowList list({ std::string(entry) });
    // Building the list may log about the entry; clearing here lets the counts below see only
    // URLIsAllowed.
    capture.clear();

    exerciseText(urlText);
    auto url = URL::parse(urlText);
    if (!url)
        url = URL::parse(platform::percentEncodeIllegalURLCharacters(urlText));
    if (!url)
        return 0;
    exerciseURL(*url);

    // The false argument must keep it silent. The logging call must give the same answer and add
    // exactly one line when it refuses.
    bool quiet = list.URLIsAllowed(*url, false);
    check(capture.lines().empty());
    bool logged = list.URLIsAllowed(*url);
    check(quiet == logged);
    check(capture.lines().size() == (logged ? 0u : 1u));
    return 0;
}
