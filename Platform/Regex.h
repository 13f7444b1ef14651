#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A PCRE2 pattern compiled once and matched from any thread.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        /// Off: subjects are matched byte by byte, so any byte sequence is a
        /// valid subject and bytes above 127 never match ASCII classes.
        bool utf = false;
    };

    /// Compiles the pattern; on failure answers nothing and, when given,
    /// fills `error` with PCRE2's message and offset.
    static std::optional<Regex> compile(std::string_view pattern, Options options, std::string* error = nullptr);
    static std::optional<Regex> compile(std::string_view pattern) { return compile(pattern, Options {}); }

    /// True when the pattern matches the whole subject.
    bool matchesWhole(std::string_view subject) const;
    /// True when the pattern matches anywhere in the subject.
    bool search(std::string_view subject) const;

    const std::string& pattern() const { return m_pattern; }

private:
    struct Code;
    Regex(std::string pattern, std::shared_ptr<Code> code);
    bool match(std::string_view subject, bool whole) const;

    std::string m_pattern;
    std::shared_ptr<Code> m_code;
};

} // namespace platform
