#include "Platform/LoopbackFileServer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <gio/gio.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/FileRoute.h"
#include "Platform/HTTPRequestHead.h"
#include "Platform/Log.h"

namespace platform {

namespace {

/// Connections answered at once; more wait their turn. A player may hold a
/// connection open, unread, for as long as it is paused.
constexpr int maxConnections = 32;
constexpr size_t maxHeadSize = 16 * 1024;
constexpr size_t chunkSize = 64 * 1024;
/// A client that has not sent its whole request by then is dropped. Bodies
/// have no limit: a paused player may leave its connection unread a while.
constexpr unsigned headTimeoutSeconds = 15;
/// How long a client may take to close once its answer is complete.
constexpr unsigned closeTimeoutSeconds = 2;

/// 128 bits from the kernel's CSPRNG, in hex.
std::optional<std::string> randomToken()
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        filled += size_t(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

bool writeAll(GOutputStream* output, const void* data, size_t size, GCancellable* cancellable)
{
    GError* error = nullptr;
    bool written = g_output_stream_write_all(output, data, size, nullptr, cancellable, &error);
    g_clear_error(&error);
    return written;
}

void sendAnswer(GOutputStream* output, const FileRoute::Answer& answer, GCancellable* cancellable)
{
    std::string head = answer.serializedHead();
    if (answer.file < 0) {
        if (!answer.omitsBody)
            head += answer.text;
        writeAll(output, head.data(), head.size(), cancellable);
        return;
    }
    if (!writeAll(output, head.data(), head.size(), cancellable) || answer.omitsBody)
        return;
    std::vector<char> chunk(chunkSize);
    std::uint64_t offset = answer.offset;
    std::uint64_t remaining = answer.length;
    while (remaining > 0) {
        ssize_t got = ::pread(answer.file, chunk.data(), size_t(std::min<std::uint64_t>(chunk.size(), remaining)), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A file that shrank or failed after it was opened ends the body
        // short; the client sees fewer bytes than Content-Length promised.
        if (got <= 0)
            return;
        if (!writeAll(output, chunk.data(), size_t(got), cancellable))
            return;
        offset += std::uint64_t(got);
        remaining -= std::uint64_t(got);
    }
}

/// Reads the request head; nothing when the client went away, stalled or
/// the server stopped. An oversized head comes back empty, to be refused.
std::optional<std::string> readHead(GSocketConnection* connection, GCancellable* cancellable)
{
    GSocket* socket = g_socket_connection_get_socket(connection);
    GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    g_socket_set_timeout(socket, headTimeoutSeconds);
    std::string received;
    char buffer[4096];
    size_t end;
    while ((end = HTTPRequestHead::endOfHead(received)) == std::string::npos) {
        if (received.size() > maxHeadSize)
            break;
        GError* error = nullptr;
        gssize got = g_input_stream_read(input, buffer, sizeof buffer, cancellable, &error);
        g_clear_error(&error);
        if (got <= 0)
            return std::nullopt;
        received.append(buffer, size_t(got));
    }
    g_socket_set_timeout(socket, 0);
    if (end == std::string::npos || end > maxHeadSize)
        return std::string();
    received.resize(end);
    return received;
}

/// Ends the answer with a FIN, then reads what the client still sends until
/// it closes: closing with unread bytes (the rest of an oversized head)
/// would reset the connection and could destroy the answer in flight.
void closeGracefully(GSocketConnection* connection, GCancellable* cancellable)
{
    GSocket* socket = g_socket_connection_get_socket(connection);
    if (g_socket_shutdown(socket, FALSE, TRUE, nullptr)) {
        g_socket_set_timeout(socket, closeTimeoutSeconds);
        GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
        char buffer[4096];
        size_t drained = 0;
        gssize got;
        while (drained < maxHeadSize * 4 && (got = g_input_stream_read(input, buffer, sizeof buffer, cancellable, nullptr)) > 0)
            drained += size_t(got);
    }
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
}

/// What the connection threads share.
struct Transfers {
    const FileRoute route;
    /// Cancelled when the server stops, which ends every blocked accept,
    /// read and write.
    GCancellable* const cancellable;
};

/// Runs on a pool thread for each connection.
void serveConnection(gpointer connectionData, gpointer transfersData)
{
    auto* connection = static_cast<GSocketConnection*>(connectionData);
    const auto& transfers = *static_cast<const Transfers*>(transfersData);
    if (auto head = readHead(connection, transfers.cancellable)) {
        auto request = HTTPRequestHead::parse(*head);
        FileRoute::Answer answer = request ? transfers.route.answer(*request) : FileRoute::badRequest();
        sendAnswer(g_io_stream_get_output_stream(G_IO_STREAM(connection)), answer, transfers.cancellable);
    }
    closeGracefully(connection, transfers.cancellable);
    g_object_unref(connection);
}

} // namespace

/// A thread that accepts and a pool of threads that answer. GThreadedSocketService
/// is not used: once it reaches its thread limit it pauses and later resumes
/// accepting from a worker thread, whose main context nobody may be running.
struct LoopbackFileServer::Runner {
    Runner(FileRoute route, GSocketListener* socketListener)
        : transfers { std::move(route), g_cancellable_new() }
        , listener(socketListener)
    {
    }
    ~Runner()
    {
        g_object_unref(listener);
        g_object_unref(transfers.cancellable);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    void acceptUntilCancelled();

    Transfers transfers;
    GSocketListener* const listener;
    GThreadPool* pool = nullptr;
    std::thread thread;
};

void LoopbackFileServer::Runner::acceptUntilCancelled()
{
    while (!g_cancellable_is_cancelled(transfers.cancellable)) {
        GError* error = nullptr;
        GSocketConnection* connection = g_socket_listener_accept(listener, nullptr, transfers.cancellable, &error);
        if (connection) {
            // Queued while every pool thread is busy; the accepting goes on.
            g_thread_pool_push(pool, connection, nullptr);
            continue;
        }
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        // Out of descriptors, say: give the connections in flight time to end.
        if (!cancelled)
            g_usleep(100 * 1000);
    }
}

std::unique_ptr<LoopbackFileServer> LoopbackFileServer::start(const std::string& root)
{
    char resolved[PATH_MAX];
    struct stat status;
    if (!::realpath(root.c_str(), resolved) || ::stat(resolved, &status) != 0 || !S_ISDIR(status.st_mode)) {
        log("Cannot serve " + root + " on the loopback route: not a folder");
        return nullptr;
    }
    auto token = randomToken();
    if (!token) {
        log("Cannot serve " + root + " on the loopback route: no random numbers");
        return nullptr;
    }

    GSocketListener* listener = g_socket_listener_new();
    GSocketAddress* address = g_inet_socket_address_new_from_string("127.0.0.1", 0);
    GSocketAddress* effective = nullptr;
    GError* error = nullptr;
    bool listening = g_socket_listener_add_address(listener, address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
        &effective, &error);
    g_object_unref(address);
    if (!listening) {
        log("Cannot serve " + root + " on the loopback route: " + error->message);
        g_error_free(error);
        g_object_unref(listener);
        return nullptr;
    }

    std::unique_ptr<LoopbackFileServer> server(new LoopbackFileServer);
    server->m_port = std::uint16_t(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective)));
    g_object_unref(effective);
    server->m_baseURL = "http://127.0.0.1:" + std::to_string(server->m_port) + "/" + *token + "/";
    server->m_runner = std::make_unique<Runner>(FileRoute(resolved, *token), listener);
    Runner& runner = *server->m_runner;
    runner.pool = g_thread_pool_new(serveConnection, &runner.transfers, maxConnections, FALSE, nullptr);
    runner.thread = std::thread(&Runner::acceptUntilCancelled, &runner);
    return server;
}

LoopbackFileServer::~LoopbackFileServer()
{
    stop();
}

const std::string& LoopbackFileServer::root() const
{
    return m_runner->transfers.route.root();
}

void LoopbackFileServer::stop()
{
    if (!m_runner->thread.joinable())
        return;
    g_cancellable_cancel(m_runner->transfers.cancellable);
    m_runner->thread.join();
    g_socket_listener_close(m_runner->listener);
    // Queued connections still get their turn, and end at once; waiting for
    // them lets the transfers they read go with the runner.
    g_thread_pool_free(m_runner->pool, FALSE, TRUE);
}

} // namespace platform
