/*
 * Wraps PCRE2's 8-bit API: compile turns a pattern into a compiled code owned by Code, and Regex
 * values share that Code by shared_ptr, so copies are cheap and the code is freed once, with the
 * last copy. Matching uses one thread-local match data block per thread, so one Regex can be used
 * from several threads at once.
 */
#include "Platform/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace platform {

struct Regex::Code {
    explicit Code(pcre2_code* compiled)
        : code(compiled)
    {
    }
    ~Code() { pcre2_code_free(code); }
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    pcre2_code* code;
};

Regex::Regex(std::string pattern, std::shared_ptr<Code> code)
    : m_pattern(std::move(pattern))
    , m_code(std::move(code))
{
}

std::optional<Regex> Regex::compile(std::string_view pattern, Options options, std::string* error)
{
    // With utf on, PCRE2_MATCH_INVALID_UTF lets subjects with malformed UTF-8 be matched instead
    // of rejected with an error.
    uint32_t flags = options.utf ? (PCRE2_UTF | PCRE2_MATCH_INVALID_UTF) : 0;
    if (options.caseInsensitive)
        flags |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
        &errorCode, &errorOffset, nullptr);
    if (!code) {
        if (error) {
            PCRE2_UCHAR message[256];
            // The message buffer holds 256 code units; PCRE2 truncates a longer message to fit.
            pcre2_get_error_message(errorCode, message, sizeof(message));
            *error = std::string(reinterpret_cast<const char*>(message)) + " at offset " + std::to_string(errorOffset);
        }
        return std::nullopt;
    }
    // The result is ignored: when JIT compilation is unavailable pcre2_match falls back to the
    // interpreter.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return Regex(std::string(pattern), std::make_shared<Code>(code));
}

bool Regex::match(std::string_view subject, bool whole) const
{
    // Only whether it matched is asked, so one small match block per thread
    // serves every pattern.
    thread_local std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create(1, nullptr), pcre2_match_data_free);
    // ANCHORED ties the match to the start and ENDANCHORED to the end, so together they test the
    // whole subject.
    uint32_t flags = whole ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0;
    int result = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, flags,
        data.get(), nullptr);
    // No match and every matching error are negative and both read as false.
    return result >= 0;
}

bool Regex::matchesWhole(std::string_view subject) const
{
    return match(subject, true);
}

bool Regex::search(std::string_view subject) const
{
    return match(subject, false);
}

} // namespace platform
