#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

/// A plain blocking socket client, so the server is tested through the
/// bytes it puts on the wire and nothing else.
class HTTPTestClient {
public:
    struct Response {
        int status = 0;
        /// Field names in lower case.
        std::map<std::string, std::string> fields;
        std::string body;

        std::string field(const std::string& name) const
        {
            auto found = fields.find(name);
            return found == fields.end() ? std::string() : found->second;
        }
    };

    /// A connected socket to host:port, or -1. Reads give up after 30 s so
    /// that a server fault fails the test instead of hanging it.
    static int connectTo(std::uint16_t port, const char* host = "127.0.0.1")
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &address.sin_addr);
        timeval timeout { 30, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool sendAll(int fd, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t done = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (done <= 0)
                return false;
            sent += size_t(done);
        }
        return true;
    }

    /// Everything the server sends until it closes the connection.
    static std::string readToEnd(int fd)
    {
        std::string received;
        char buffer[65536];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, size_t(got));
        return received;
    }

    /// Sends the raw request text and reads the answer; nothing when the
    /// connection fails or the answer is not HTTP.
    static std::optional<Response> exchange(std::uint16_t port, const std::string& request)
    {
        int fd = connectTo(port);
        if (fd < 0)
            return std::nullopt;
        std::string raw = sendAll(fd, request) ? readToEnd(fd) : std::string();
        ::close(fd);
        return parse(raw);
    }

    /// A request for the target with the given extra field lines ("Range: bytes=0-1\r\n").
    static std::optional<Response> request(std::uint16_t port, const std::string& method, const std::string& target,
        const std::string& extraFields = {})
    {
        return exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraFields + "\r\n");
    }

    static std::optional<Response> parse(const std::string& raw)
    {
        size_t end = raw.find("\r\n\r\n");
        if (!raw.starts_with("HTTP/1.1 ") || end == std::string::npos)
            return std::nullopt;
        Response response;
        response.status = std::stoi(raw.substr(9, 3));
        size_t line = raw.find("\r\n") + 2;
        while (line < end) {
            size_t next = raw.find("\r\n", line);
            std::string text = raw.substr(line, next - line);
            size_t colon = text.find(':');
            std::string name = text.substr(0, colon);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            response.fields[name] = text.substr(text.find_first_not_of(' ', colon + 1));
            line = next + 2;
        }
        response.body = raw.substr(end + 4);
        return response;
    }
};
