#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "AMBAllowListPattern.h"
#include "Platform/URL.h"

/// The default rejection line; "%@" stands for the rejected URL.
inline constexpr std::string_view kAMBDefaultAllowListRejectionString = "ERROR allowList rejection: url='%@'";

/// The parts of one allow-list entry, as the entry grammar
/// `((\*|[A-Za-z-]+):/?/?)?(((\*\.)?[^*/:]+)|\*)?(:(\d+))?(/.*)?` captures
/// them from the start of the text. Each is absent when its group took no
/// part in the match; an unparseable tail is simply not captured.
struct AMBAllowListEntry {
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::optional<std::string> path;

    static AMBAllowListEntry parse(std::string_view entry);
    friend bool operator==(const AMBAllowListEntry&, const AMBAllowListEntry&) = default;
};

/// An ordered list of URL patterns built from textual entries (the hrefs of
/// allow-navigation and allow-intent), answering whether a URL is allowed.
/// Built once, then only read; reading from several threads is safe.
class AMBAllowList {
public:
    /// An empty list: it rejects every URL.
    AMBAllowList() = default;
    /// Adds each entry in order.
    explicit AMBAllowList(const std::vector<std::string>& entries);

    /// "*" grants unlimited access for good (and logs it); after that every
    /// entry is ignored. An entry without a scheme adds an http and an https
    /// pattern. Named schemes join the permitted schemes as written; "*"
    /// permits every scheme.
    void addAllowListEntry(std::string_view entry);

    /// http, https, ftp and ftps always; others when permitted (exact case).
    bool schemeIsAllowed(std::string_view scheme) const;
    bool URLIsAllowed(const platform::URL& url) const { return URLIsAllowed(url, true); }
    /// A rejected URL is logged as one line when `logFailure` is set.
    bool URLIsAllowed(const platform::URL& url, bool logFailure) const;
    /// The rejection format with the URL's absolute string in place of "%@".
    std::string errorStringForURL(const platform::URL& url) const;

    /// Four dot-separated components, each "*" or a decimal number 0 to 255.
    static bool isIPv4Address(std::string_view text);

    /// Nothing once access is unlimited.
    const std::optional<std::vector<AMBAllowListPattern>>& allowList() const { return m_allowList; }
    /// Nothing when every scheme is permitted.
    const std::optional<std::set<std::string>>& permittedSchemes() const { return m_permittedSchemes; }
    const std::string& allowListRejectionFormatString() const { return m_rejectionFormat; }
    /// Each "%@" stands for the URL and "%%" for "%"; nothing else is special.
    void setAllowListRejectionFormatString(std::string format) { m_rejectionFormat = std::move(format); }

private:
    std::optional<std::vector<AMBAllowListPattern>> m_allowList { std::in_place };
    std::optional<std::set<std::string>> m_permittedSchemes { std::in_place };
    std::string m_rejectionFormat { kAMBDefaultAllowListRejectionString };
};
