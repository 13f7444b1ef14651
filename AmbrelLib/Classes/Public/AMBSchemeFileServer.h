#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/URLSchemeHandler.h"

/// Where a scheme handler looks for the file a request URL names.
struct AMBSchemeServingRules {
    /// The folder page URLs are resolved against; when empty, only
    /// "/_app_file_" URLs find files.
    std::string root;
    /// The only scheme answered from files; other schemes get 404.
    std::optional<std::string> scheme;
    /// The file, relative to the root, answered for an empty path and for
    /// every path without an extension (the web application's own routes).
    /// A query or fragment in it is not part of the file name.
    std::string startPage;
};

/// Answers scheme requests with files, for both app-scheme handlers; each
/// supplies its own rules. A URL path is resolved inside the root and never
/// outside it; "/_app_file_" followed by an absolute path names any file the
/// app can read. Only regular files are served; anything else is 404.
///
/// Files are read on the background queue one chunk at a time; each chunk
/// reaches the task on the main thread, and the next is read once less than
/// a chunk of what the task was given waits for the web view to read it. So
/// a large file costs a chunk or two of memory however slowly the page reads
/// it, and never blocks the main thread.
/// Media files honour a single byte range ("Range: bytes=a-b", "a-", "-n")
/// with 206 or 416; every other request gets the whole file.
///
/// Main thread only. Hold it in a shared_ptr (reads in flight hold it weakly
/// and come to nothing once it is gone).
class AMBSchemeFileServer : public std::enable_shared_from_this<AMBSchemeFileServer> {
public:
    static constexpr size_t chunkSize = 256 * 1024;

    AMBSchemeFileServer() = default;
    ~AMBSchemeFileServer();
    AMBSchemeFileServer(const AMBSchemeFileServer&) = delete;
    AMBSchemeFileServer& operator=(const AMBSchemeFileServer&) = delete;

    /// Starts answering the task: response, data, end (or failure when the
    /// file cannot be read to its end).
    void serve(const std::shared_ptr<platform::URLSchemeTask>& task, const AMBSchemeServingRules& rules);
    /// The web view gave up on the task: nothing more is read or sent for
    /// it. False when the server was not answering that task.
    bool stop(const platform::URLSchemeTask& task);

    /// The file the URL names under the rules, or nothing (answered 404).
    static std::optional<std::string> filePathForURL(const platform::URL& url, const AMBSchemeServingRules& rules);
    /// "text/html" for no extension, else the system's type for it, else
    /// "application/octet-stream".
    static std::string getMimeType(const std::string& pathExtension);
    /// Audio and video extensions, in any letter case.
    static bool isMediaExtension(const std::string& pathExtension);

private:
    class File;
    struct Chunk;
    struct Stream;
    using StreamID = std::uint64_t;

    void opened(StreamID id, std::shared_ptr<File> file);
    void readNext(StreamID id);
    void chunkRead(StreamID id, std::shared_ptr<Chunk> chunk);
    void send(StreamID id, const platform::URLResponse& response);
    bool isActive(StreamID id) const { return m_streams.count(id) != 0; }

    StreamID m_nextID = 1;
    std::map<StreamID, std::shared_ptr<Stream>> m_streams;
};
