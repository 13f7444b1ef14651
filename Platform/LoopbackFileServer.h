#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

/// An HTTP/1.1 server on 127.0.0.1 for the regular files under one folder,
/// for readers that take only http URLs (the web view's media player cannot
/// read a custom scheme). Other local processes can reach the port, so
/// every URL starts with a random path segment of 128 bits made fresh for
/// each server; a request without it is 404, like one for a missing file.
///
/// Answers GET and HEAD, honours a single byte range (206, or 416 with
/// "bytes */size"), types files by extension and closes each connection
/// after its answer. One thread accepts and a pool of threads answers,
/// reading bodies from disk one chunk at a time, so neither the main loop
/// nor memory bears the size of a file; nothing here needs the main loop to
/// run. Safe to start and stop from any thread.
class LoopbackFileServer {
public:
    /// Serves `root` (a folder) on a free port. Null, with a log line, when
    /// the folder is not there or no socket can be bound.
    static std::unique_ptr<LoopbackFileServer> start(const std::string& root);

    /// Stops the server.
    ~LoopbackFileServer();
    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    std::uint16_t port() const { return m_port; }
    /// "http://127.0.0.1:<port>/<random>/": a file's URL is this followed by
    /// its percent-encoded path relative to the root.
    const std::string& baseURL() const { return m_baseURL; }
    /// The root without symbolic links.
    const std::string& root() const;

    /// Closes the port and ends the transfers in flight; later calls do
    /// nothing.
    void stop();

private:
    struct Runner;
    LoopbackFileServer() = default;

    std::unique_ptr<Runner> m_runner;
    std::uint16_t m_port = 0;
    std::string m_baseURL;
};

} // namespace platform
