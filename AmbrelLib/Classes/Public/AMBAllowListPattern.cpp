#include "AMBAllowListPattern.h"

#include <climits>

namespace {

// The characters a regular expression reads as operators, each of which gets
// a backslash so that the pattern text matches itself.
constexpr std::string_view kMetacharacters = "*?+[(){}^$|\\./";

std::optional<platform::Regex> compileTest(const std::string& source, bool caseInsensitive)
{
    // UTF mode gives non-ASCII hosts Unicode case folding; text that is not
    // UTF-8 still compiles byte by byte.
    if (auto regex = platform::Regex::compile(source, { .caseInsensitive = caseInsensitive, .utf = true }))
        return regex;
    return platform::Regex::compile(source, { .caseInsensitive = caseInsensitive, .utf = false });
}

// What a C integer conversion of the text gives: optional leading spaces and
// sign, then digits, saturating at the int range; 0 when there are none.
int intValue(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

} // namespace

std::string AMBAllowListPattern::regexFromPattern(std::string_view pattern, bool allowWildcards)
{
    std::string escaped;
    escaped.reserve(pattern.size() * 2);
    for (char c : pattern) {
        if (kMetacharacters.find(c) != std::string_view::npos)
            escaped += '\\';
        escaped += c;
    }
    if (allowWildcards) {
        // Walk the escapes in pairs: a "\*" is an escaped star only when its
        // backslash is not the second half of an escaped backslash.
        std::string replaced;
        replaced.reserve(escaped.size());
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == '*') {
                replaced += ".*";
                ++i;
            } else {
                replaced += escaped[i];
                if (escaped[i] == '\\' && i + 1 < escaped.size())
                    replaced += escaped[++i];
            }
        }
        escaped = std::move(replaced);
        constexpr std::string_view anySubpath = "\\/.*";
        if (escaped.ends_with(anySubpath)) {
            escaped.resize(escaped.size() - anySubpath.size());
            escaped += "(\\/.*)?";
        }
    }
    return escaped + '$';
}

AMBAllowListPattern::AMBAllowListPattern(std::optional<std::string_view> scheme, std::optional<std::string_view> host,
    std::optional<std::string_view> port, std::optional<std::string_view> path)
{
    auto compile = [this](const std::string& source, bool caseInsensitive) {
        auto regex = compileTest(source, caseInsensitive);
        if (!regex)
            m_uncompilable = true;
        return regex;
    };
    if (scheme && *scheme != "*")
        m_scheme = compile(regexFromPattern(*scheme, false), true);
    if (host && *host != "*") {
        if (host->starts_with("*."))
            m_host = compile("([a-z0-9.-]*\\.)?" + regexFromPattern(host->substr(2), false), true);
        else
            m_host = compile(regexFromPattern(*host, false), true);
    }
    if (port && *port != "*")
        m_port = intValue(*port);
    if (path && *path != "/*")
        m_path = compile(regexFromPattern(*path, true), false);
}

bool AMBAllowListPattern::matches(const platform::URL& url) const
{
    if (m_uncompilable)
        return false;
    if (m_scheme && !m_scheme->matchesWhole(url.scheme()))
        return false;
    if (m_host) {
        auto host = url.host();
        if (!host || !m_host->matchesWhole(*host))
            return false;
    }
    if (m_port && url.port() != m_port)
        return false;
    if (m_path && !m_path->matchesWhole(url.path()))
        return false;
    return true;
}
