/*
 * Sends each log line to standard error or to the innermost LogCapture, under one mutex that also
 * guards every capture's lines. Captures form a stack through m_previous, so they must be
 * destroyed in reverse order of creation.
 */
#include "Platform/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& sinkMutex()
{
    // A function-local static is built on first use, so logging works even during static
    // initialisation.
    static std::mutex mutex;
    return mutex;
}
LogCapture* s_capture = nullptr;
} // namespace

void log(std::string_view line)
{
    std::lock_guard lock(sinkMutex());
    if (s_capture) {
        // append takes no lock of its own because log already holds the mutex.
        s_capture->append(line);
        if (!s_capture->m_alsoToStderr)
            return;
    }
    std::string whole(line);
    whole.push_back('\n');
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The first vsnprintf consumes its list, so the sizing pass uses a copy.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        // One extra byte for the terminator vsnprintf writes, trimmed afterwards.
        text.resize(size_t(size) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, args);
        text.resize(size_t(size));
    }
    va_end(args);
    return text;
}

LogCapture::LogCapture(bool alsoToStderr)
    : m_alsoToStderr(alsoToStderr)
{
    std::lock_guard lock(sinkMutex());
    m_previous = s_capture;
    s_capture = this;
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(sinkMutex());
    s_capture = m_previous;
}

void LogCapture::append(std::string_view line)
{
    m_lines.emplace_back(line);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(sinkMutex());
    return m_lines;
}

bool LogCapture::contains(std::string_view line) const
{
    std::lock_guard lock(sinkMutex());
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

size_t LogCapture::count(std::string_view fragment) const
{
    std::lock_guard lock(sinkMutex());
    return size_t(std::count_if(m_lines.begin(), m_lines.end(),
        [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
}

void LogCapture::clear()
{
    std::lock_guard lock(sinkMutex());
    m_lines.clear();
}

} // namespace platform
