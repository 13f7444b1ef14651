/*
 * Reads one HTTP Range header value against a resource size and chooses a Kind. parse trims
 * blanks, checks for the "bytes" unit in any letter case and the '=', refuses lists, splits at the
 * dash, and clamps the numbers to the resource. contentRange then formats the answering header
 * from the result. Any malformed input falls back to Whole, so the caller sends the full resource.
 */
#include "Platform/ByteRange.h"

#include <limits>
#include <optional>

namespace platform {

namespace {

void skipBlanks(std::string_view& text)
{
    // Only space and tab count as blanks, and both ends are trimmed, so a part written as " 0 "
    // parses like "0".
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
}

/// Decimal digits only; values too large to hold saturate, which still
/// compares correctly against any file size.
std::optional<std::uint64_t> parseNumber(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    constexpr auto maximum = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        unsigned digit = unsigned(c - '0');
        // The multiply is skipped once value exceeds (max - digit) / 10, and the result pins at
        // max. A 25-digit first byte becomes max, which is at least any size, so parse answers
        // Unsatisfiable rather than wrapping to a small number.
        value = value > (maximum - digit) / 10 ? maximum : value * 10 + digit;
    }
    return value;
}

bool startsWithBytesUnit(std::string_view text)
{
    constexpr std::string_view unit = "bytes";
    if (text.size() < unit.size())
        return false;
    // OR-ing 0x20 folds ASCII capitals to lower case, so "BYTES" and "Bytes" match; only the
    // prefix is checked, and any text after it is left to the '=' test.
    for (size_t i = 0; i < unit.size(); ++i)
        if ((text[i] | 0x20) != unit[i])
            return false;
    return true;
}

} // namespace

ByteRange ByteRange::parse(std::string_view header, std::uint64_t size)
{
    const ByteRange whole;
    skipBlanks(header);
    if (!startsWithBytesUnit(header))
        return whole;
    // Five is the length of "bytes".
    header.remove_prefix(5);
    skipBlanks(header);
    if (header.empty() || header.front() != '=')
        return whole;
    header.remove_prefix(1);
    // A comma means several ranges, which are answered whole.
    if (header.find(',') != std::string_view::npos)
        return whole;
    size_t dash = header.find('-');
    if (dash == std::string_view::npos)
        return whole;
    std::string_view firstText = header.substr(0, dash);
    std::string_view lastText = header.substr(dash + 1);
    skipBlanks(firstText);
    skipBlanks(lastText);

    if (firstText.empty()) {
        auto suffix = parseNumber(lastText);
        if (!suffix)
            return whole;
        // A zero suffix asks for no bytes, and an empty resource has no last byte to count back
        // from.
        if (*suffix == 0 || size == 0)
            return { Kind::Unsatisfiable, 0, 0 };
        // Size 1000 with "bytes=-300" gives 700-999; "bytes=-5000" gives 0-999.
        return { Kind::Partial, *suffix >= size ? 0 : size - *suffix, size - 1 };
    }

    auto first = parseNumber(firstText);
    if (!first)
        return whole;
    std::optional<std::uint64_t> last;
    if (!lastText.empty()) {
        last = parseNumber(lastText);
        // A last byte before the first is malformed, so the answer is Whole, not 416.
        if (!last || *last < *first)
            return whole;
    }
    if (*first >= size)
        return { Kind::Unsatisfiable, 0, 0 };
    // first < size guarantees size >= 1, so size - 1 cannot wrap. Size 1000 with "bytes=900-2000"
    // gives 900-999, and "bytes=500-" gives 500-999.
    return { Kind::Partial, *first, last && *last < size - 1 ? *last : size - 1 };
}

std::string ByteRange::contentRange(std::uint64_t size) const
{
    if (kind == Kind::Partial)
        return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
    return "bytes */" + std::to_string(size);
}

} // namespace platform
