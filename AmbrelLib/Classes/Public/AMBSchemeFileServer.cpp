#include "AMBSchemeFileServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/BackgroundQueue.h"
#include "Platform/ByteRange.h"
#include "Platform/Log.h"
#include "Platform/MainLoop.h"
#include "Platform/MimeTypes.h"
#include "Platform/Value.h"

namespace fs = std::filesystem;
using platform::ByteRange;
using platform::URL;
using platform::URLResponse;
using platform::URLSchemeTask;

namespace {

constexpr std::string_view appFilePrefix = "/_app_file_";

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

/// The text with every occurrence of `what` taken out, in one pass.
std::string removingOccurrences(std::string_view text, std::string_view what)
{
    std::string result;
    size_t position = 0;
    for (size_t found; (found = text.find(what, position)) != std::string_view::npos; position = found + what.size())
        result.append(text.substr(position, found - position));
    result.append(text.substr(position));
    return result;
}

/// The file `relative` names inside `root`, or nothing when it would leave
/// the root once its ".." segments are applied (decoded URL paths may hold
/// them, e.g. from "..%2f").
std::optional<std::string> insideRoot(const std::string& root, std::string_view relative)
{
    if (root.empty())
        return std::nullopt;
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    fs::path base = fs::path(root).lexically_normal();
    if (!base.has_filename())
        base = base.parent_path();
    fs::path candidate = (base / fs::path(relative)).lexically_normal();
    fs::path inside = candidate.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..")
        return std::nullopt;
    return candidate.string();
}

std::optional<std::string> headerValue(const platform::URLRequest& request, std::string_view name)
{
    for (const auto& [field, value] : request.headers)
        if (lowercase(field) == name)
            return value;
    return std::nullopt;
}

URLResponse httpResponse(const URL& url, int status, const std::string& mimeType)
{
    return URLResponse { url, mimeType, -1, std::nullopt, status,
        { { "Content-Type", mimeType }, { "Cache-Control", "no-cache" } } };
}

/// Audio and video go out as a plain response carrying the length.
URLResponse plainResponse(const URL& url, const std::string& mimeType, std::uint64_t length)
{
    return URLResponse { url, mimeType, std::int64_t(length), std::nullopt, std::nullopt, {} };
}

} // namespace

/// An open regular file, shared by the stream (main thread) and the read in
/// flight (background); the descriptor closes with the last holder.
class AMBSchemeFileServer::File {
public:
    /// Nothing when the path is not a regular file the app can read.
    static std::shared_ptr<File> open(const std::string& path)
    {
        // Non-blocking so that a FIFO named by "/_app_file_" cannot hang the
        // open; such files are refused just after.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::shared_ptr<File>(new File(fd, std::uint64_t(status.st_size)));
    }

    ~File() { ::close(m_fd); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t size() const { return m_size; }
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    /// Up to `count` bytes at `offset`; fewer only at the end of the file.
    std::shared_ptr<Chunk> read(std::uint64_t offset, size_t count) const;

private:
    File(int fd, std::uint64_t size)
        : m_fd(fd)
        , m_size(size)
    {
    }

    int m_fd;
    std::uint64_t m_size;
    std::atomic<bool> m_cancelled { false };
};

struct AMBSchemeFileServer::Chunk {
    platform::Bytes bytes;
    /// errno of a failed read, 0 otherwise.
    int error = 0;
};

std::shared_ptr<AMBSchemeFileServer::Chunk> AMBSchemeFileServer::File::read(std::uint64_t offset, size_t count) const
{
    auto chunk = std::make_shared<Chunk>();
    chunk->bytes.resize(count);
    size_t filled = 0;
    while (filled < count) {
        ssize_t got = ::pread(m_fd, chunk->bytes.data() + filled, count - filled, off_t(offset + filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            chunk->error = errno;
            break;
        }
        if (got == 0)
            break;
        filled += size_t(got);
    }
    chunk->bytes.resize(filled);
    return chunk;
}

struct AMBSchemeFileServer::Stream {
    std::shared_ptr<URLSchemeTask> task;
    std::string path;
    std::string mimeType;
    bool media = false;
    std::shared_ptr<File> file;
    std::uint64_t offset = 0;
    std::uint64_t remaining = 0;
};

AMBSchemeFileServer::~AMBSchemeFileServer()
{
    for (auto& [id, stream] : m_streams)
        if (stream->file)
            stream->file->cancel();
}

std::optional<std::string> AMBSchemeFileServer::filePathForURL(const URL& url, const AMBSchemeServingRules& rules)
{
    if (!rules.scheme || !url.schemeIs(*rules.scheme))
        return std::nullopt;
    std::string path = url.path();
    // A decoded "%00" would cut the name short at the system call.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    if (path.starts_with(appFilePrefix)) {
        std::string absolute = removingOccurrences(path, appFilePrefix);
        if (absolute.empty() || absolute.front() != '/')
            return std::nullopt;
        return fs::path(absolute).lexically_normal().string();
    }
    if (path.empty() || url.pathExtension().empty()) {
        std::string_view page = rules.startPage;
        return insideRoot(rules.root, page.substr(0, page.find_first_of("?#")));
    }
    return insideRoot(rules.root, path);
}

std::string AMBSchemeFileServer::getMimeType(const std::string& pathExtension)
{
    if (pathExtension.empty())
        return "text/html";
    return platform::mimeTypeForExtension(pathExtension).value_or("application/octet-stream");
}

bool AMBSchemeFileServer::isMediaExtension(const std::string& pathExtension)
{
    static const std::array<std::string_view, 11> media = { "m4v", "mov", "mp4", "aac", "ac3", "aiff", "au", "flac", "m4a",
        "mp3", "wav" };
    std::string lower = lowercase(pathExtension);
    return std::find(media.begin(), media.end(), lower) != media.end();
}

void AMBSchemeFileServer::serve(const std::shared_ptr<URLSchemeTask>& task, const AMBSchemeServingRules& rules)
{
    assert(platform::MainLoop::isMainThread());
    const URL& url = task->request().url;
    std::string extension = url.pathExtension();
    auto stream = std::make_shared<Stream>();
    stream->task = task;
    stream->mimeType = getMimeType(extension);
    stream->media = isMediaExtension(extension);

    auto path = filePathForURL(url, rules);
    if (!path) {
        task->didReceiveResponse(httpResponse(url, 404, stream->mimeType));
        task->didFinish();
        return;
    }
    stream->path = *path;
    StreamID id = m_nextID++;
    m_streams[id] = stream;
    platform::BackgroundQueue::submit([weakSelf = weak_from_this(), id, path = *path] {
        auto file = File::open(path);
        platform::MainLoop::post([weakSelf, id, file = std::move(file)]() mutable {
            if (auto self = weakSelf.lock())
                self->opened(id, std::move(file));
        });
    });
}

void AMBSchemeFileServer::opened(StreamID id, std::shared_ptr<File> file)
{
    auto found = m_streams.find(id);
    if (found == m_streams.end())
        return;
    auto stream = found->second;
    const URLSchemeTask& task = *stream->task;
    const URL& url = task.request().url;
    if (!file) {
        send(id, httpResponse(url, 404, stream->mimeType));
        return;
    }

    std::uint64_t size = file->size();
    auto rangeHeader = stream->media ? headerValue(task.request(), "range") : std::nullopt;
    auto range = rangeHeader ? ByteRange::parse(*rangeHeader, size) : ByteRange();
    URLResponse response = stream->media ? plainResponse(url, stream->mimeType, size) : httpResponse(url, 200, stream->mimeType);
    switch (range.kind) {
    case ByteRange::Kind::Whole:
        stream->remaining = size;
        break;
    case ByteRange::Kind::Partial:
        stream->offset = range.first;
        stream->remaining = range.length();
        response = httpResponse(url, 206, stream->mimeType);
        response.expectedContentLength = std::int64_t(range.length());
        response.headerFields["Content-Range"] = range.contentRange(size);
        response.headerFields["Content-Length"] = std::to_string(range.length());
        response.headerFields["Accept-Ranges"] = "bytes";
        break;
    case ByteRange::Kind::Unsatisfiable:
        response = httpResponse(url, 416, stream->mimeType);
        response.headerFields["Content-Range"] = range.contentRange(size);
        break;
    }
    stream->file = std::move(file);
    send(id, response);
}

void AMBSchemeFileServer::send(StreamID id, const URLResponse& response)
{
    auto stream = m_streams.at(id);
    stream->task->didReceiveResponse(response);
    // The task's owner may have stopped it from inside the call.
    if (!isActive(id))
        return;
    if (stream->remaining == 0) {
        m_streams.erase(id);
        stream->task->didFinish();
        return;
    }
    readNext(id);
}

void AMBSchemeFileServer::readNext(StreamID id)
{
    const auto& stream = *m_streams.at(id);
    size_t count = size_t(std::min<std::uint64_t>(chunkSize, stream.remaining));
    platform::BackgroundQueue::submit([weakSelf = weak_from_this(), id, file = stream.file, offset = stream.offset, count]() mutable {
        if (file->isCancelled())
            return;
        auto chunk = file->read(offset, count);
        // Let go before the chunk can reach the main thread, so that the file
        // closes there as soon as its task ends.
        file.reset();
        platform::MainLoop::post([weakSelf, id, chunk = std::move(chunk)]() mutable {
            if (auto self = weakSelf.lock())
                self->chunkRead(id, std::move(chunk));
        });
    });
}

void AMBSchemeFileServer::chunkRead(StreamID id, std::shared_ptr<Chunk> chunk)
{
    auto found = m_streams.find(id);
    if (found == m_streams.end())
        return;
    auto stream = found->second;
    if (chunk->error || chunk->bytes.empty()) {
        // The file failed or shrank after it was opened: the page must not
        // take a short body for the whole file.
        std::string reason = chunk->error ? std::strerror(chunk->error) : "the file ended early";
        platform::log("Could not read " + stream->path + ": " + reason);
        m_streams.erase(found);
        stream->task->didFailWithError(platform::Error { "NSPOSIXErrorDomain", chunk->error ? chunk->error : EIO, reason });
        return;
    }
    stream->offset += chunk->bytes.size();
    stream->remaining -= chunk->bytes.size();
    stream->task->didReceiveData(chunk->bytes.data(), chunk->bytes.size());
    if (!isActive(id))
        return;
    if (stream->remaining == 0) {
        m_streams.erase(id);
        stream->task->didFinish();
        return;
    }
    // The web view takes the data whenever the page reads it: reading on at
    // once would pile the whole file up in front of a slow reader.
    stream->task->notifyWhenBufferedBelow(chunkSize, [weakSelf = weak_from_this(), id] {
        if (auto self = weakSelf.lock(); self && self->isActive(id))
            self->readNext(id);
    });
}

bool AMBSchemeFileServer::stop(const URLSchemeTask& task)
{
    assert(platform::MainLoop::isMainThread());
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it) {
        if (it->second->task.get() != &task)
            continue;
        if (it->second->file)
            it->second->file->cancel();
        m_streams.erase(it);
        return true;
    }
    return false;
}
