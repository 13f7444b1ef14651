// Input: bytes as a client could send them to the loopback file route. The
// head it finds must lie inside the input and end in an empty line; a head
// that parses must hold only what the request grammar allows.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/HTTPRequestHead.h"

using platform::HTTPRequestHead;

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

bool isControlOrBlank(char c)
{
    return (unsigned char)c <= ' ' || c == '\x7f';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t end = HTTPRequestHead::endOfHead(input);
    if (end != std::string_view::npos) {
        check(end >= 2 && end <= input.size());
        std::string_view head = input.substr(0, end);
        check(head.ends_with("\n\n") || head.ends_with("\n\r\n"));
        input = head;
    }

    auto request = HTTPRequestHead::parse(input);
    if (!request)
        return 0;
    check(!request->method.empty() && !request->target.empty());
    check(request->version == "HTTP/1.1" || request->version == "HTTP/1.0");
    for (char c : request->method + request->target)
        check(!isControlOrBlank(c));
    for (const auto& [name, value] : request->fields) {
        check(!name.empty() && name.find(':') == std::string::npos);
        check(request->field(name).has_value());
        check(value.empty() || (value.front() != ' ' && value.back() != ' '));
        for (char c : value)
            check(c == '\t' || c == ' ' || !isControlOrBlank(c));
    }
    return 0;
}
