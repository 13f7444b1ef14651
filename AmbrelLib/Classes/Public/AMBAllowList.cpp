/*
 * Parses textual allow-list entries into scheme, host, port and path, stores them as patterns and
 * answers whether a URL is allowed. addAllowListEntry runs parse and fills both the pattern list
 * and the permitted schemes, so every entry must be added before lookups start. URLIsAllowed
 * checks the scheme first, then retries network URLs under the amb-default-scheme name, then tries
 * every pattern. A "*" entry empties both optionals, after which every URL passes.
 */
#include "AMBAllowList.h"

#include "Platform/Log.h"

namespace {

bool isSchemeLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the line terminator starting at `i` (LF, VT, FF, CR, NEL, LS,
// PS in UTF-8), 0 when there is none: "." in an entry's path stops there.
size_t lineTerminatorAt(std::string_view text, size_t i)
{
    auto byte = static_cast<unsigned char>(text[i]);
    // One range check covers LF, VT, FF and CR.
    if (byte >= 0x0A && byte <= 0x0D)
        return 1;
    std::string_view rest = text.substr(i);
    if (rest.starts_with("\xC2\x85"))
        return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

bool isNetworkScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}

} // namespace

AMBAllowListEntry AMBAllowListEntry::parse(std::string_view entry)
{
    // Each group of the grammar is optional and the match is not anchored at
    // the end, so every quantifier keeps its greedy first choice: walking the
    // text once, group by group, gives the captures a regex engine gives.
    AMBAllowListEntry parts;
    size_t position = 0;

    // ((\*|[A-Za-z-]+):/?/?)?
    size_t schemeEnd = 0;
    if (entry.starts_with('*'))
        schemeEnd = 1;
    else {
        while (schemeEnd < entry.size() && isSchemeLetter(entry[schemeEnd]))
            ++schemeEnd;
    }
    // A letter run not followed by ':' leaves position at 0, so the text is read again as a host:
    // "example.org:8080" has no scheme, host "example.org" and port "8080".
    if (schemeEnd > 0 && schemeEnd < entry.size() && entry[schemeEnd] == ':') {
        parts.scheme = std::string(entry.substr(0, schemeEnd));
        position = schemeEnd + 1;
        for (int slash = 0; slash < 2 && position < entry.size() && entry[position] == '/'; ++slash)
            ++position;
    }

    // (((\*\.)?[^*/:]+)|\*)?
    auto hostRunEnd = [entry](size_t from) {
        size_t end = entry.find_first_of("*/:", from);
        return end == std::string_view::npos ? entry.size() : end;
    };
    std::string_view rest = entry.substr(position);
    size_t hostEnd = position;
    // "*." counts only when at least one host character follows it; otherwise a plain run is
    // tried, then a lone "*".
    if (rest.starts_with("*.") && hostRunEnd(position + 2) > position + 2)
        hostEnd = hostRunEnd(position + 2);
    else if (hostRunEnd(position) > position)
        hostEnd = hostRunEnd(position);
    else if (rest.starts_with('*'))
        hostEnd = position + 1;
    if (hostEnd > position) {
        parts.host = std::string(entry.substr(position, hostEnd - position));
        position = hostEnd;
    }

    // (:(\d+))?
    if (position + 1 < entry.size() && entry[position] == ':' && isDigit(entry[position + 1])) {
        size_t end = position + 1;
        while (end < entry.size() && isDigit(entry[end]))
            ++end;
        parts.port = std::string(entry.substr(position + 1, end - position - 1));
        position = end;
    }

    // (/.*)?
    if (position < entry.size() && entry[position] == '/') {
        size_t end = position;
        // The path ends at the first line terminator and the rest of the entry is dropped.
        while (end < entry.size() && !lineTerminatorAt(entry, end))
            ++end;
        parts.path = std::string(entry.substr(position, end - position));
    }
    return parts;
}

AMBAllowList::AMBAllowList(const std::vector<std::string>& entries)
{
    for (const auto& entry : entries)
        addAllowListEntry(entry);
}

void AMBAllowList::addAllowListEntry(std::string_view entry)
{
    // An absent list means access is already unlimited, so the entry is ignored.
    if (!m_allowList)
        return;
    if (entry == "*") {
        platform::log("Unlimited access to network resources");
        // With both optionals reset, URLIsAllowed and schemeIsAllowed accept everything from now
        // on.
        m_allowList.reset();
        m_permittedSchemes.reset();
        return;
    }

    auto parts = AMBAllowListEntry::parse(entry);
    if (parts.scheme)
        m_allowList->emplace_back(parts.scheme, parts.host, parts.port, parts.path);
    else {
        // A bare host means the web: both of its schemes.
        m_allowList->emplace_back("http", parts.host, parts.port, parts.path);
        m_allowList->emplace_back("https", parts.host, parts.port, parts.path);
    }

    if (m_permittedSchemes) {
        // An absent scheme never equals "*" and adds nothing, because http and https are always
        // allowed anyway.
        if (parts.scheme == "*")
            m_permittedSchemes.reset();
        else if (parts.scheme)
            m_permittedSchemes->insert(*parts.scheme);
    }
}

bool AMBAllowList::schemeIsAllowed(std::string_view scheme) const
{
    if (isNetworkScheme(scheme))
        return true;
    // A non-network scheme passes only when every scheme is permitted or it is in the set exactly
    // as written.
    return !m_permittedSchemes || m_permittedSchemes->contains(std::string(scheme));
}

bool AMBAllowList::URLIsAllowed(const platform::URL& url, bool logFailure) const
{
    if (!m_allowList)
        return true;

    // Only ASCII letters are lowered, so "HTTPS" counts as a network scheme, while other schemes
    // are checked lowercased against entries stored as written.
    std::string scheme = url.scheme();
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (!schemeIsAllowed(scheme)) {
        if (logFailure)
            platform::log(errorStringForURL(url));
        return false;
    }

    if (isNetworkScheme(scheme)) {
        // Entries with the scheme "amb-default-scheme" (or "*") stand for all
        // four network schemes: test the same host and path under that name.
        // Port, query and fragment take no part.
        std::string path = platform::percentEncode(url.path(), platform::URLCharacterSet::URLPathAllowed);
        if (!path.empty() && !path.starts_with('/'))
            path.insert(0, 1, '/'); // Keep a rootless path out of the authority.
        auto defaultSchemeURL = platform::URL::parse("amb-default-scheme://" + url.percentEncodedHost().value_or("") + path);
        // The nested call does not log and, since its scheme is not a network scheme, does not
        // recurse again; only the outer failure is logged.
        if (defaultSchemeURL && URLIsAllowed(*defaultSchemeURL, false))
            return true;
    }

    // Any matching pattern allows the URL, so the order of entries does not change the result.
    for (const auto& pattern : *m_allowList) {
        if (pattern.matches(url))
            return true;
    }
    if (logFailure)
        platform::log(errorStringForURL(url));
    return false;
}

std::string AMBAllowList::errorStringForURL(const platform::URL& url) const
{
    // For example "bad %@ 100%%" gives "bad <absolute URL> 100%"; a '%' followed by any other
    // character, or a trailing '%', is copied as is.
    std::string_view format = m_rejectionFormat;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            out += url.absoluteString();
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else
            out += format[i];
    }
    return out;
}

bool AMBAllowList::isIPv4Address(std::string_view text)
{
    int components = 0;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view component = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // A fifth component fails at once, so "1.2.3.4." is rejected.
        if (++components > 4)
            return false;
        if (component != "*") {
            // Empty components such as in "1..2.3" fail.
            if (component.empty())
                return false;
            int value = 0;
            for (char c : component) {
                if (!isDigit(c))
                    return false;
                // Clamping at 1000 keeps long digit runs from overflowing int while still failing
                // the 255 test, so "99999999999" ends at 1000.
                value = std::min(value * 10 + (c - '0'), 1000);
            }
            if (value > 255)
                return false;
        }
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // Fewer than four components fail, for example "10.0.1".
    return components == 4;
}
