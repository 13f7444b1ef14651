// Input: a Range header value, a newline, then URL text as a page could
// request it. The URL must resolve inside the web folder unless it asks for
// "/_app_file_", and the range must lie within the file it is read against.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "AMBSchemeFileServer.h"
#include "Platform/ByteRange.h"
#include "Platform/URL.h"

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void checkRange(std::string_view header, std::uint64_t size)
{
    auto range = platform::ByteRange::parse(header, size);
    if (range.kind == platform::ByteRange::Kind::Partial) {
        check(range.first <= range.last);
        check(range.last < size);
        check(range.length() <= size);
    }
    if (size == 0)
        check(range.kind != platform::ByteRange::Kind::Partial);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view header = input.substr(0, newline);
    std::string_view urlText = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    for (std::uint64_t fileSize : { std::uint64_t(0), std::uint64_t(1), std::uint64_t(1000), ~std::uint64_t(0) })
        checkRange(header, fileSize);

    auto url = platform::URL::parse(urlText);
    if (!url)
        return 0;
    static const AMBSchemeServingRules rules { "/bundle/www", "app", "index.html" };
    auto path = AMBSchemeFileServer::filePathForURL(*url, rules);
    if (!path)
        return 0;
    check(path->find('\0') == std::string::npos);
    if (url->path().starts_with("/_app_file_")) {
        check(path->front() == '/');
        return 0;
    }
    auto inside = std::filesystem::path(*path).lexically_relative("/bundle/www");
    check(!inside.empty() && *inside.begin() != "..");
    return 0;
}
