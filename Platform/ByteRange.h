#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What a "Range" request header asks of a resource of known size. Only a
/// single byte range is honoured; anything else is answered whole, as HTTP
/// lets a server do with a header it does not take.
struct ByteRange {
    enum class Kind {
        /// No usable single range: answer the whole resource.
        Whole,
        /// Bytes `first` to `last`, both included, all within the resource.
        Partial,
        /// A well-formed range that starts at or after the end.
        Unsatisfiable,
    };

    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    std::uint64_t length() const { return kind == Kind::Partial ? last - first + 1 : 0; }

    /// Reads "bytes=a-b", "bytes=a-" or "bytes=-n" (unit in any letter case,
    /// blanks around the parts allowed) against `size` bytes. An end past the
    /// resource is cut to its last byte; a suffix longer than the resource
    /// takes all of it.
    static ByteRange parse(std::string_view header, std::uint64_t size);

    /// The "Content-Range" value answering this range of `size` bytes:
    /// "bytes first-last/size" for a partial range, "bytes */size" otherwise.
    std::string contentRange(std::uint64_t size) const;
};

} // namespace platform
