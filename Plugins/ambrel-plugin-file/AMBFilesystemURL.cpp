#include "AMBFilesystemURL.h"

namespace {

/// The URL's percent-decoded path without a trailing "/"; "/" stays.
std::string pathWithoutTrailingSlash(const platform::URL& url)
{
    std::string path = url.path();
    // "/" alone stays, so the root URL keeps a path to split.
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

/// The first path segment, the way path components are split: repeated
/// slashes count as one.
std::optional<std::string> firstSegment(std::string_view path)
{
    if (!path.starts_with('/'))
        return std::nullopt;
    size_t begin = path.find_first_not_of('/');
    if (begin == std::string_view::npos)
        return std::nullopt;
    size_t end = path.find('/', begin);
    return std::string(path.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

} // namespace

AMBFilesystemURL AMBFilesystemURL::fileSystemURLWithString(std::string_view text)
{
    auto url = platform::URL::parse(text);
    if (!url)
        return AMBFilesystemURL();
    return fileSystemURLWithURL(*url);
}

AMBFilesystemURL AMBFilesystemURL::fileSystemURLWithURL(const platform::URL& url)
{
    AMBFilesystemURL result;
    result.m_url = url;
    if (url.scheme() == kAMBFilesystemURLPrefix && url.host() == std::optional<std::string>("localhost")) {
        std::string path = pathWithoutTrailingSlash(url);
        result.m_fileSystemName = firstSegment(path);
        if (auto query = url.query())
            path += "?" + *query;
        // The query is added before the split, so a "/" inside the query cannot end the name when
        // the path has no second slash.
        size_t slash = path.size() > 1 ? path.find('/', 1) : std::string::npos;
        result.m_fullPath = slash == std::string::npos ? std::string() : path.substr(slash);
    } else if (url.scheme() == kAMBAssetsLibraryScheme) {
        // Everything after "assets-library:/".
        constexpr size_t prefixLength = std::string_view("assets-library:/").size();
        const std::string& text = url.absoluteString();
        result.m_fileSystemName = kAMBAssetsLibraryScheme;
        result.m_fullPath = text.size() > prefixLength ? text.substr(prefixLength) : std::string();
    }
    return result;
}

std::string AMBFilesystemURL::absoluteURL() const
{
    // No escaping is done, so a name or path with spaces gives text that may not parse as a URL.
    return std::string(kAMBFilesystemURLPrefix) + "://localhost/" + m_fileSystemName.value_or("") + m_fullPath.value_or("");
}

std::string AMBPercentEncodeURLText(std::string_view text)
{
    std::string encoded = platform::percentEncodeIllegalURLCharacters(text);
    std::string result;
    result.reserve(encoded.size());
    for (char c : encoded) {
        // Replaces a literal "#" after the platform escaping has run. Escapes made by that step
        // begin with "%", so they are never touched here.
        if (c == '#')
            result += "%23";
        else
            result += c;
    }
    return result;
}
