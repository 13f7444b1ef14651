#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The one logging sink of the host. Each call writes one whole line to
/// standard error (a trailing newline is added); lines from different threads
/// never interleave. Tests capture lines with LogCapture.
void log(std::string_view line);

/// printf-style formatting into a std::string, for log lines with %f and %ld.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

/// While alive, collects every logged line (they still reach standard error
/// only when `alsoToStderr` is set). Captures nest; the innermost one wins.
class LogCapture {
public:
    explicit LogCapture(bool alsoToStderr = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const;
    /// Number of lines that contain the fragment.
    size_t count(std::string_view fragment) const;
    void clear();

private:
    friend void log(std::string_view line);
    void append(std::string_view line);

    LogCapture* m_previous;
    bool m_alsoToStderr;
    std::vector<std::string> m_lines;
};

} // namespace platform
