/*
 * Table-driven check of platform::ByteRange::parse. It reads a Range header against a resource
 * size and returns Partial with inclusive first and last offsets, or Unsatisfiable, or Whole when
 * the header is not one well-formed byte range. Each row is traced with its header and size, so a
 * failure names the row.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ByteRange.h"

namespace {

using Kind = platform::ByteRange::Kind;

struct RangeCase {
    std::string header;
    // Total resource size in bytes; an end past it clamps to size - 1, so "bytes=990-5000" of 1000
    // gives 990-999.
    std::uint64_t size;
    Kind kind;
    // Only compared when kind is Partial; both offsets are inclusive.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

} // namespace

TEST(ByteRangeTest, ReadsSingleRangesAgainstTheSize)
{
    // A suffix "-N" counts from the end, so "-100" of 1000 is 900-999. A start at or past the
    // size, a zero suffix, or any range of an empty file is Unsatisfiable. Numbers too large for
    // 64 bits clamp as an end and make a start Unsatisfiable rather than wrapping.
    const RangeCase cases[] = {
        { "bytes=0-99", 1000, Kind::Partial, 0, 99 },
        { "bytes=900-", 1000, Kind::Partial, 900, 999 },
        { "bytes=-100", 1000, Kind::Partial, 900, 999 },
        { "bytes=990-5000", 1000, Kind::Partial, 990, 999 },
        { "bytes=-5000", 1000, Kind::Partial, 0, 999 },
        { "bytes=999-999", 1000, Kind::Partial, 999, 999 },
        { " Bytes = 1 - 2 ", 1000, Kind::Partial, 1, 2 },
        { "bytes=0-99999999999999999999999", 1000, Kind::Partial, 0, 999 },
        { "bytes=1000-", 1000, Kind::Unsatisfiable },
        { "bytes=1000-1001", 1000, Kind::Unsatisfiable },
        { "bytes=99999999999999999999999-", 1000, Kind::Unsatisfiable },
        { "bytes=-0", 1000, Kind::Unsatisfiable },
        { "bytes=0-", 0, Kind::Unsatisfiable },
        { "bytes=-1", 0, Kind::Unsatisfiable },
        // Not a single well-formed byte range: the whole file.
        { "bytes=5-1", 1000, Kind::Whole },
        { "bytes=0-1,5-6", 1000, Kind::Whole },
        { "bytes=-", 1000, Kind::Whole },
        { "bytes=a-b", 1000, Kind::Whole },
        { "bytes=+1-2", 1000, Kind::Whole },
        { "bytes=1", 1000, Kind::Whole },
        { "items=0-1", 1000, Kind::Whole },
        { "bytes 0-1", 1000, Kind::Whole },
        { "", 1000, Kind::Whole },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header + " of " + std::to_string(c.size));
        auto range = platform::ByteRange::parse(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
            // Inclusive bounds: 0-99 is 100 bytes and 999-999 is one.
            EXPECT_EQ(range.length(), c.last - c.first + 1);
        }
    }
}
