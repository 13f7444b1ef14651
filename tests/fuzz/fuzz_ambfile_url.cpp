// Input: text from the page, taken as a file-system URL and as a path. The
// URL is parsed and rebuilt; the path is normalised and turned into a
// file-system URL and a native path, with the round trips checked.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AMBAssetLibraryFilesystem.h"
#include "AMBFilePaths.h"
#include "AMBFilesystemURL.h"
#include "AMBLocalFilesystem.h"

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

bool hasParentComponent(std::string_view path)
{
    for (const auto& component : AMBPathComponents(path)) {
        if (component == "..")
            return true;
    }
    return false;
}

void parseAsURL(std::string_view text)
{
    auto url = AMBFilesystemURL::fileSystemURLWithString(text);
    (void)url.absoluteURL();
    if (url.fileSystemName())
        check(url.fullPath().has_value());
    if (url.fullPath() && url.fileSystemName() != "assets-library")
        check(url.fullPath()->empty() || url.fullPath()->starts_with('/'));
    (void)AMBAssetLibraryFilesystem::assetLibraryURLForLocalURL(url);

    // What resolving does to page text: decode, escape, parse.
    auto escaped = AMBFilesystemURL::fileSystemURLWithString(AMBPercentEncodeURLText(text));
    if (escaped.fileSystemName())
        check(escaped.fullPath().has_value());
}

void mapAsPath(std::string_view text)
{
    std::string normalized = AMBNormalizePath(text);
    check(!hasParentComponent(normalized));
    check(AMBNormalizePath(normalized) == normalized);
    check(normalized.starts_with('/') == text.starts_with('/'));

    std::string joined = AMBPathByAppendingPathComponent("/base", text);
    check(joined.starts_with("/base"));
    (void)AMBLastPathComponent(text);
    (void)AMBPathExtension(text);
    (void)AMBPathIsInside("/base", joined);

    static auto fileSystem = std::make_shared<AMBLocalFilesystem>("persistent", "/root");
    auto url = fileSystem->URLforFullPath(normalized);
    check(url.url().has_value());
    check(url.fileSystemName() == std::optional<std::string>("persistent"));
    // Without a query or a trailing slash the full path comes back as it went in.
    if (normalized.find('?') == std::string::npos && !normalized.ends_with('/')) {
        std::string expected = normalized.empty() || normalized.starts_with('/') ? normalized : "/" + normalized;
        check(url.fullPath() == expected);
    }
    std::string native = fileSystem->filesystemPathForFullPath(*url.fullPath());
    check(native == "/root" || native.starts_with("/root/"));
    auto back = fileSystem->fullPathForFileSystemPath(native);
    check(back.has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    parseAsURL(text);
    mapAsPath(text);
    return 0;
}
