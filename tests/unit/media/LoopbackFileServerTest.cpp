#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "Platform/LoopbackFileServer.h"
#include "support/HTTPTestClient.h"
#include "support/TemporaryFolder.h"

using platform::LoopbackFileServer;

namespace {

/// Bytes that differ at every offset within a cycle longer than any chunk,
/// so a misplaced or repeated chunk shows.
std::string patterned(size_t size)
{
    // Each byte is a function of its offset alone, so a body can be compared with substr of the
    // same pattern at any offset.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + (i >> 16) * 7) & 0xff);
    return bytes;
}

} // namespace

class LoopbackFileServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // secret.txt sits beside www rather than inside it, so any escape from the root would
        // expose the word secret.
        root = folder.path() + "/www";
        folder.write("www/clip.webm", patterned(1000));
        folder.write("www/sub/note.txt", "note");
        folder.write("www/a b/é.txt", "spaced");
        folder.write("www/noextension", "plain");
        folder.write("secret.txt", "secret");
        // link-out leads outside the root, link-in stays inside it, up is a directory link to the
        // parent folder, and pipe is a non-regular file. Each one tests a different way of
        // reaching beyond plain files in the root.
        std::filesystem::create_symlink(folder.path() + "/secret.txt", root + "/link-out.txt");
        std::filesystem::create_symlink(root + "/sub/note.txt", root + "/link-in.txt");
        std::filesystem::create_directory_symlink(folder.path(), root + "/up");
        ::mkfifo((root + "/pipe").c_str(), 0600);
        server = LoopbackFileServer::start(root);
        ASSERT_TRUE(server);
        prefix = server->baseURL().substr(std::string("http://127.0.0.1:").size() + std::to_string(server->port()).size());
    }

    // fields holds raw header lines, each ending in CRLF, and is sent as given.
    std::optional<HTTPTestClient::Response> get(const std::string& path, const std::string& fields = {})
    {
        return HTTPTestClient::request(server->port(), "GET", prefix + path, fields);
    }

    TemporaryFolder folder;
    std::string root;
    std::unique_ptr<LoopbackFileServer> server;
    /// "/<token>/"
    std::string prefix;
};

TEST_F(LoopbackFileServerTest, BaseURLIsLoopbackWithA128BitRandomSegment)
{
    EXPECT_TRUE(std::regex_match(server->baseURL(), std::regex("http://127\\.0\\.0\\.1:[0-9]+/[0-9a-f]{32}/")));
    EXPECT_NE(server->port(), 0);
    auto other = LoopbackFileServer::start(root);
    ASSERT_TRUE(other);
    EXPECT_NE(other->port(), server->port());
    // The last 34 characters of a base URL are the slash, the 32-digit token and the closing
    // slash, which is the same form as prefix.
    EXPECT_NE(other->baseURL().substr(other->baseURL().size() - 34), prefix) << "each server has its own secret";

    // Bound to 127.0.0.1 itself, not to every address.
    int elsewhere = HTTPTestClient::connectTo(server->port(), "127.0.0.2");
    EXPECT_EQ(elsewhere, -1);
    if (elsewhere >= 0)
        ::close(elsewhere);

    // Starting fails both for a root that does not exist and for a root that is a regular file.
    EXPECT_FALSE(LoopbackFileServer::start(folder.path() + "/missing"));
    EXPECT_FALSE(LoopbackFileServer::start(root + "/sub/note.txt"));
}

TEST_F(LoopbackFileServerTest, WholeFilesWithTypeAndLength)
{
    struct Case {
        std::string path;
        std::string type;
        std::string body;
    };
    // The cases cover percent-decoding into UTF-8 names, a query that is ignored, a symlink that
    // stays inside the root, a .. that lands back inside, and an unknown extension served as
    // application/octet-stream.
    const Case cases[] = {
        { "clip.webm", "video/webm", patterned(1000) },
        { "sub/note.txt", "text/plain", "note" },
        { "a%20b/%C3%A9.txt", "text/plain", "spaced" },
        { "sub/note.txt?v=2", "text/plain", "note" },
        { "noextension", "application/octet-stream", "plain" },
        { "link-in.txt", "text/plain", "note" },
        { "sub/../sub/note.txt", "text/plain", "note" },
    };
    for (const auto& c : cases) {
        auto response = get(c.path);
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->status, 200) << c.path;
        EXPECT_EQ(response->field("content-type"), c.type) << c.path;
        EXPECT_EQ(response->field("content-length"), std::to_string(c.body.size())) << c.path;
        EXPECT_EQ(response->field("accept-ranges"), "bytes") << c.path;
        EXPECT_EQ(response->body, c.body) << c.path;
    }
}

TEST_F(LoopbackFileServerTest, ByteRanges)
{
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        size_t first = 0;
        size_t length = 0;
    };
    const Case cases[] = {
        { "bytes=0-99", 206, "bytes 0-99/1000", 0, 100 },
        { "bytes=0-0", 206, "bytes 0-0/1000", 0, 1 },
        { "bytes=990-", 206, "bytes 990-999/1000", 990, 10 },
        { "bytes=-10", 206, "bytes 990-999/1000", 990, 10 },
        { "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000 },
        { "bytes=500-5000", 206, "bytes 500-999/1000", 500, 500 },
        { "Bytes = 7 - 8", 206, "bytes 7-8/1000", 7, 2 },
        { "bytes=1000-", 416, "bytes */1000" },
        { "bytes=1000-1001", 416, "bytes */1000" },
        { "bytes=-0", 416, "bytes */1000" },
        { "bytes=0-1,5-6", 200, "", 0, 1000 },
        { "bytes=5-1", 200, "", 0, 1000 },
        { "items=0-1", 200, "", 0, 1000 },
    };
    const std::string whole = patterned(1000);
    for (const auto& c : cases) {
        auto response = get("clip.webm", "Range: " + c.range + "\r\n");
        ASSERT_TRUE(response) << c.range;
        EXPECT_EQ(response->status, c.status) << c.range;
        EXPECT_EQ(response->field("content-range"), c.contentRange) << c.range;
        // A 416 response carries no part of the file, so the length and body checks are skipped.
        if (c.status == 416)
            continue;
        EXPECT_EQ(response->field("content-length"), std::to_string(c.length)) << c.range;
        EXPECT_EQ(response->body, whole.substr(c.first, c.length)) << c.range;
    }
}

TEST_F(LoopbackFileServerTest, HeadDescribesTheBodyWithoutSendingIt)
{
    // HEAD gives the same status and headers as GET, including for ranges and 404, but sends no
    // body.
    auto whole = HTTPTestClient::request(server->port(), "HEAD", prefix + "clip.webm");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->field("content-length"), "1000");
    EXPECT_EQ(whole->field("content-type"), "video/webm");
    EXPECT_EQ(whole->body, "");

    auto part = HTTPTestClient::request(server->port(), "HEAD", prefix + "clip.webm", "Range: bytes=10-19\r\n");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->field("content-range"), "bytes 10-19/1000");
    EXPECT_EQ(part->field("content-length"), "10");
    EXPECT_EQ(part->body, "");

    auto missing = HTTPTestClient::request(server->port(), "HEAD", prefix + "nothing.webm");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "");
}

TEST_F(LoopbackFileServerTest, NothingOutsideTheRootNorWithoutThePrefix)
{
    // The token is the 32 digits after the first slash. The wrong token repeats a letter other
    // than the token's first character, so it can never equal the token.
    std::string token = prefix.substr(1, 32);
    std::string wrongToken = std::string(32, token[0] == 'a' ? 'b' : 'a');
    // Every target either lacks the exact "/<token>/" prefix, names a directory, a missing file or
    // a FIFO, or leaves the root through raw or encoded .., an encoded absolute path, an outward
    // symlink, an encoded NUL or a doubled prefix. Each one is expected to give 404 with no secret
    // in the body.
    for (const std::string& target : {
             std::string("/clip.webm"),
             "/" + wrongToken + "/clip.webm",
             "/" + token + "clip.webm",
             "/" + token,
             "/" + token + "x/clip.webm",
             "/" + token.substr(0, 31) + "/clip.webm",
             "/" + token + "/",
             "/" + token + "/sub",
             "/" + token + "/missing.webm",
             "/" + token + "/../secret.txt",
             "/" + token + "/%2e%2e/secret.txt",
             "/" + token + "/sub/..%2F..%2Fsecret.txt",
             "/" + token + "/%2Fetc%2Fpasswd",
             "/" + token + "/link-out.txt",
             "/" + token + "/up/secret.txt",
             "/" + token + "/pipe",
             "/" + token + "/clip.webm%00.txt",
             prefix + prefix.substr(1) + "clip.webm",
         }) {
        auto response = HTTPTestClient::request(server->port(), "GET", target);
        ASSERT_TRUE(response) << target;
        EXPECT_EQ(response->status, 404) << target;
        EXPECT_EQ(response->body.find("secret"), std::string::npos) << target;
    }
}

TEST_F(LoopbackFileServerTest, MalformedRequestsAndOtherMethods)
{
    std::string target = prefix + "clip.webm";
    // These requests are expected to get 400: an unparseable line, HTTP/2.0, no version, a bad
    // percent escape, an absolute-form target, a field without a colon, and a head over 20000
    // bytes long.
    for (const std::string& request : {
             std::string("GARBAGE\r\n\r\n"),
             "GET " + target + " HTTP/2.0\r\n\r\n",
             "GET " + target + "\r\n\r\n",
             "GET " + prefix + "%zz HTTP/1.1\r\n\r\n",
             "GET http://127.0.0.1" + target + " HTTP/1.1\r\n\r\n",
             "GET " + target + " HTTP/1.1\r\nBad Field\r\n\r\n",
             "GET " + target + " HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n",
         }) {
        auto response = HTTPTestClient::exchange(server->port(), request);
        ASSERT_TRUE(response) << request.substr(0, 80);
        EXPECT_EQ(response->status, 400) << request.substr(0, 80);
    }
    // Methods other than GET and HEAD get 405 with an Allow field listing the two.
    auto post = HTTPTestClient::request(server->port(), "POST", target, "Content-Length: 0\r\n");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->field("allow"), "GET, HEAD");
}

TEST_F(LoopbackFileServerTest, LargeFilesAndConcurrentRequestsArriveIntact)
{
    // The extra 123 bytes make sure the size is not a round multiple of any transfer chunk.
    const size_t size = 8 * 1024 * 1024 + 123;
    const std::string big = patterned(size);
    folder.write("www/big.bin", big);

    auto whole = get("big.bin");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body.size(), size);
    EXPECT_TRUE(whole->body == big) << "the body differs from the file";

    // More clients than the server has threads, each asking a different part.
    constexpr size_t clients = 24;
    std::vector<std::optional<HTTPTestClient::Response>> responses(clients);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            size_t first = i * (size / clients);
            responses[i] = get("big.bin", "Range: bytes=" + std::to_string(first) + "-" + std::to_string(first + 300000 - 1) + "\r\n");
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < clients; ++i) {
        ASSERT_TRUE(responses[i]) << i;
        EXPECT_EQ(responses[i]->status, 206) << i;
        EXPECT_TRUE(responses[i]->body == big.substr(i * (size / clients), 300000)) << "part " << i << " differs";
    }
}

TEST_F(LoopbackFileServerTest, StoppingEndsTransfersInFlightAndClosesThePort)
{
    folder.write("www/big.bin", patterned(32 * 1024 * 1024));
    int fd = HTTPTestClient::connectTo(server->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(HTTPTestClient::sendAll(fd, "GET " + prefix + "big.bin HTTP/1.1\r\n\r\n"));
    // Receiving the first bytes shows the transfer has begun before stop is called.
    char first[16];
    ASSERT_GT(::recv(fd, first, sizeof first, 0), 0) << "the transfer started";

    // The client reads no further, so the server is blocked writing.
    std::uint16_t port = server->port();
    // stop must break the blocked write. readToEnd returns once the connection closes, with less
    // than the full 32 MiB, and afterwards the old port gives no response. stop is then called a
    // second time on the already stopped server.
    server->stop();
    std::string rest = HTTPTestClient::readToEnd(fd);
    ::close(fd);
    EXPECT_LT(rest.size(), 32u * 1024 * 1024) << "the transfer was cut short";
    EXPECT_FALSE(HTTPTestClient::request(port, "GET", prefix + "clip.webm"));
    server->stop();
}
