/*
 * Pure text helpers for the path rules of the file systems; none of them touches the disk. They
 * split, join, trim and normalise paths and test whether one path lies below another. Runs of
 * slashes count as one separator throughout.
 */
#include "AMBFilePaths.h"

#include <algorithm>

std::vector<std::string> AMBPathComponents(std::string_view path)
{
    std::vector<std::string> components;
    // Empty text has no components, not even "/".
    if (path.empty())
        return components;
    // For example, "/a//b/" gives ["/", "a", "b", "/"], while "///" gives only ["/"] because it
    // has no segment.
    if (path.starts_with('/'))
        components.emplace_back("/");
    size_t position = 0;
    bool sawSegment = false;
    while (position < path.size()) {
        size_t begin = path.find_first_not_of('/', position);
        if (begin == std::string_view::npos)
            break;
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        components.emplace_back(path.substr(begin, end - begin));
        sawSegment = true;
        position = end;
    }
    if (sawSegment && path.ends_with('/'))
        components.emplace_back("/");
    return components;
}

std::string AMBLastPathComponent(std::string_view path)
{
    if (path.empty())
        return {};
    // For example, "/a/b//" gives "b". Text made only of slashes has no last character that is not
    // a slash, so it returns "/".
    size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return "/";
    size_t slash = path.rfind('/', end);
    size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(begin, end + 1 - begin));
}

std::string AMBPathExtension(std::string_view path)
{
    std::string component = AMBLastPathComponent(path);
    size_t dot = component.rfind('.');
    // For example, "a.tar.gz" gives "gz", ".bashrc" gives "" because its dot comes first, and "a."
    // gives "".
    if (dot == std::string::npos || dot == 0 || component == "/")
        return {};
    return component.substr(dot + 1);
}

std::string AMBPathByAppendingPathComponent(std::string_view base, std::string_view component)
{
    std::string joined;
    joined.reserve(base.size() + component.size() + 1);
    joined += base;
    // A slash is added only when both parts are non-empty, so joining with "" returns the other
    // part unchanged.
    if (!base.empty() && !component.empty())
        joined += '/';
    joined += component;

    std::string result;
    result.reserve(joined.size());
    // Runs of slashes are squeezed after joining. For example, "/a/" plus "/b/" becomes "/a///b/",
    // then "/a/b/", then "/a/b"; a lone "/" keeps its slash.
    for (char c : joined) {
        if (c == '/' && result.ends_with('/'))
            continue;
        result += c;
    }
    if (result.size() > 1 && result.ends_with('/'))
        result.pop_back();
    return result;
}

std::string AMBStripQueryParametersFromPath(std::string_view path)
{
    // For example, "a/b?x=1" gives "a/b".
    return std::string(path.substr(0, path.find('?')));
}

std::string AMBNormalizePath(std::string_view path)
{
    bool absolute = path.starts_with('/');
    // Text made only of slashes has no trailing slash to keep, so "//" normalises to "/".
    bool trailingSlash = path.ends_with('/') && path.find_first_not_of('/') != std::string_view::npos;
    std::vector<std::string_view> kept;
    size_t position = 0;
    while (position < path.size()) {
        size_t begin = path.find_first_not_of('/', position);
        if (begin == std::string_view::npos)
            break;
        size_t end = std::min(path.find('/', begin), path.size());
        std::string_view segment = path.substr(begin, end - begin);
        // A ".." with nothing before it is dropped: "/../a" gives "/a" and "a/b/../c/" gives
        // "a/c/".
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else {
            kept.push_back(segment);
        }
        position = end;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    // When every segment cancels out, as in "a/..", a relative path becomes "" and an absolute one
    // becomes "/".
    if (trailingSlash && !kept.empty())
        result += '/';
    return result;
}

// Equal paths give false: "/a" is not inside "/a", because the destination must be longer than the
// source.
bool AMBPathIsInside(std::string_view source, std::string_view destination)
{
    // Below the source only when the source is followed by a separator: a
    // sibling such as "/a-backup" or "/ab/c" is outside "/a".
    return destination.size() > source.size() && destination.starts_with(source) && destination[source.size()] == '/';
}
