#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Regex.h"
#include "Platform/URL.h"

/// One allow-list pattern: optional scheme, host, port and path tests, all of
/// which a URL must pass. An absent test passes every URL. Immutable, so it
/// may be copied and matched from any thread.
class AMBAllowListPattern {
public:
    /// Regular-expression source for a literal pattern string: every
    /// metacharacter escaped and the end anchored with "$". With wildcards,
    /// "*" matches any text and a trailing "/*" also matches the bare prefix
    /// ("/app/*" matches "/app").
    static std::string regexFromPattern(std::string_view pattern, bool allowWildcards);

    /// Scheme "*", host "*", port "*" and path "/*" are the same as absent.
    /// A host "*.example.org" also matches example.org and its sub-domains.
    /// The port reads as a C integer: leading digits, 0 without them.
    AMBAllowListPattern(std::optional<std::string_view> scheme, std::optional<std::string_view> host,
        std::optional<std::string_view> port, std::optional<std::string_view> path);

    bool matches(const platform::URL& url) const;

private:
    std::optional<platform::Regex> m_scheme;
    std::optional<platform::Regex> m_host;
    std::optional<int> m_port;
    std::optional<platform::Regex> m_path;
    // A test whose expression did not compile (an entry too long for PCRE2)
    // fails every URL rather than vanishing.
    bool m_uncompilable = false;
};
