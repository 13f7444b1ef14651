/*
 * Drives a separate program over pipes so that its figures can be set beside the in-process
 * host's. The constructor spawns it with its stdin and stdout piped and makes stdout non-blocking.
 * waitReady expects "READY" as the first line. After that, each run writes one mode line and reads
 * one reply line. readLine pumps the main loop while draining the pipe into m_buffer, which keeps
 * any bytes past the first newline for the next call. If spawning fails, m_pid stays 0; run and
 * readLine then return nothing, and the destructor does nothing.
 */
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "Platform/MainLoop.h"
#include "webview/BenchFigures.h"

namespace webviewbench {

/// The raw WebKitGTK program, running beside the host for the whole
/// benchmark: it is given one mode per line and answers each with a
/// "RESULT <json>" line. Our main loop keeps running while we wait for it.
class RawBaseline {
public:
    RawBaseline(const std::string& program, const std::vector<std::string>& arguments)
    {
        // g_spawn takes char**, hence the casts. The strings outlive the call.
        std::vector<char*> argv = { const_cast<char*>(program.c_str()) };
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        GError* error = nullptr;
        // Because of G_SPAWN_DO_NOT_REAP_CHILD, the child stays unreaped until the destructor's
        // waitpid. Its stderr is not piped, so it goes to ours.
        if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &m_pid,
                &m_input, &m_output, nullptr, &error)) {
            std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), error->message);
            g_error_free(error);
            return;
        }
        ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
    }

    ~RawBaseline()
    {
        if (m_pid <= 0)
            return;
        if (m_input >= 0)
            ::close(m_input);
        // The end of its input makes it quit; one that hangs is ended.
        int status = 0;
        // Up to 100 polls 50 ms apart, so about 5 s of grace before SIGTERM.
        for (int wait = 0; wait < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++wait)
            ::usleep(50000);
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, &status, 0);
        }
        g_spawn_close_pid(m_pid);
        ::close(m_output);
    }

    RawBaseline(const RawBaseline&) = delete;
    RawBaseline& operator=(const RawBaseline&) = delete;

    /// Waits for the page to have loaded.
    bool waitReady(std::chrono::milliseconds timeout)
    {
        auto line = readLine(timeout);
        return line && *line == "READY";
    }

    std::optional<RunReport> run(const std::string& mode, std::chrono::milliseconds timeout)
    {
        std::string command = mode + "\n";
        // Only the child's descendants are measured here. The child's own CPU comes from the cpuMs
        // it reports.
        double childrenBefore = descendantsCpuMs(m_pid);
        // A short write counts as failure.
        if (m_pid <= 0 || ::write(m_input, command.data(), command.size()) != ssize_t(command.size()))
            return std::nullopt;
        auto line = readLine(timeout);
        double childrenAfter = descendantsCpuMs(m_pid);
        const std::string prefix = "RESULT ";
        // rfind at position 0 tests only for the prefix at the start. Any other line is consumed
        // and yields nothing.
        if (!line || line->rfind(prefix, 0) != 0)
            return std::nullopt;
        // Malformed JSON gives a discarded value instead of throwing.
        auto json = platform::Value::parse(line->substr(prefix.size()), nullptr, false);
        if (json.is_discarded())
            return std::nullopt;
        RunReport report;
        report.page = json["page"];
        report.cpuMs = json.value("cpuMs", 0.0);
        report.childCpuMs = childrenAfter - childrenBefore;
        // Missing fields fall back to -1 for memory, 0 for CPU and no arrivals.
        report.rssBeforeKiB = json.value("rssBeforeKiB", -1L);
        report.rssPeakKiB = json.value("rssPeakKiB", -1L);
        report.arrivalsUs = json.value("arrivalsUs", std::vector<std::int64_t>());
        return report;
    }

private:
    std::optional<std::string> readLine(std::chrono::milliseconds timeout)
    {
        bool ended = false;
        // Drains everything available. A positive read appends, 0 means end of file, and -1 (no
        // data yet) leaves ended false. For example, with "RESULT {}\nREA" read, the first line is
        // returned and "REA" stays buffered.
        auto hasLine = [&] {
            char chunk[65536];
            for (;;) {
                ssize_t got = ::read(m_output, chunk, sizeof chunk);
                if (got > 0) {
                    m_buffer.append(chunk, size_t(got));
                    continue;
                }
                ended = got == 0;
                break;
            }
            return ended || m_buffer.find('\n') != std::string::npos;
        };
        if (m_pid <= 0 || !platform::MainLoop::runUntil(hasLine, timeout))
            return std::nullopt;
        auto end = m_buffer.find('\n');
        // At end of file, a final line without a newline is never returned.
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
    }

    GPid m_pid = 0;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
};

} // namespace webviewbench
