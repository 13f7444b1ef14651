/*
 * Checks that AMBSchemeFileServer streams large files off the main thread in chunks of at most
 * chunkSize, sending one chunk for each read by the web view. It also checks that the file is
 * closed whenever a task finishes, is stopped, loses its web view or its server, or fails on a
 * file that shrank. isOpen scans this process's open descriptors for the file, and the fixture
 * writes random content a little over three chunks long.
 */
#include "SchemeTestSupport.h"

#include <filesystem>
#include <random>

#include "Platform/Log.h"

using platform::headless::HeadlessSchemeTask;

namespace {

bool isOpen(const std::string& path)
{
    // Each entry under /proc/self/fd is a symlink to what that descriptor has open, so this check
    // works only where /proc exists.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code overload keeps a descriptor that closes during the scan from throwing; a
        // failed read gives an empty path, which never matches.
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return true;
    }
    return false;
}

std::string randomBytes(size_t size)
{
    // A fixed seed gives the same content on every run, so a mismatch can be reproduced.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = char(generator());
    return bytes;
}

} // namespace

class StreamingTest : public SchemeFixture {
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        // Three whole chunks plus 12345 bytes, so the last chunk is partial and at least four
        // chunks are sent.
        content = randomBytes(3 * AMBSchemeFileServer::chunkSize + 12345);
        path = bundle.write("www/big.bin", content);
    }

    /// Once the file is open, a read in flight may hold it for a moment, but
    /// nothing opens it again.
    bool fileCloses()
    {
        // Polls the main loop for up to five seconds instead of checking only once.
        return platform::MainLoop::runUntil([&] { return !isOpen(path); }, std::chrono::seconds(5));
    }

    std::string content;
    std::string path;
};

TEST_F(StreamingTest, BigFilesArriveInChunksWithoutBlocking)
{
    auto task = webView->fetch(*platform::URL::parse("app://localhost/big.bin"));
    // Nothing is read on the main thread, so nothing has arrived yet.
    EXPECT_FALSE(task->response());

    ASSERT_TRUE(task->waitUntilDone());
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(task->protocolErrors(), std::vector<std::string>());
    EXPECT_EQ(task->response()->statusCode, 200);
    // EXPECT_TRUE on == instead of EXPECT_EQ keeps megabytes of binary out of a failure message.
    EXPECT_TRUE(task->body() == content);
    EXPECT_GT(task->chunkSizes().size(), 1u);
    for (size_t size : task->chunkSizes())
        EXPECT_LE(size, AMBSchemeFileServer::chunkSize);
    EXPECT_TRUE(fileCloses());
}

TEST_F(StreamingTest, TheNextChunkIsReadOnlyOnceTheWebViewHasReadTheLast)
{
    auto task = webView->fetch(*platform::URL::parse("app://localhost/big.bin"));
    // Holding reads makes the task keep the web view's read notification instead of acknowledging
    // it, so the server has to wait.
    task->setReadsHeld(true);
    auto chunksWhenHeld = [&] {
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return task->hasHeldNotification(); }, std::chrono::seconds(5)));
        // A server that did not wait would go on meanwhile.
        platform::MainLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
        return task->chunkSizes().size();
    };
    // One chunk arrives before the first held notification, and releasing that notification lets
    // exactly one more through.
    EXPECT_EQ(chunksWhenHeld(), 1u);
    task->releaseHeldNotification();
    EXPECT_EQ(chunksWhenHeld(), 2u);

    // Lifting the hold lets the rest stream through to the end.
    task->setReadsHeld(false);
    ASSERT_TRUE(task->waitUntilDone());
    EXPECT_TRUE(task->body() == content);
    EXPECT_TRUE(fileCloses());
}

TEST_F(StreamingTest, AStoppedTaskGetsNothingMoreAndTheFileCloses)
{
    auto task = webView->fetch(*platform::URL::parse("app://localhost/big.bin"));
    std::weak_ptr<HeadlessSchemeTask> weakTask = task;
    // Stops the task from inside the first data callback; the weak pointer keeps the callback from
    // owning its own task.
    task->setDataObserver([this, weakTask](size_t) { webView->stopTask(weakTask.lock()); });

    ASSERT_TRUE(task->waitUntilDone());
    EXPECT_TRUE(task->isStopped());
    EXPECT_TRUE(fileCloses());
    platform::MainLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(task->protocolErrors(), std::vector<std::string>());
    // Exactly the first chunk arrived, nothing after the stop was delivered or logged as a
    // protocol error, and the task never finished.
    EXPECT_EQ(task->body().size(), AMBSchemeFileServer::chunkSize);
    EXPECT_FALSE(task->isFinished());
}

TEST_F(StreamingTest, AWebViewThatGoesStopsItsRequests)
{
    auto task = webView->fetch(*platform::URL::parse("app://localhost/big.bin"));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return task->response().has_value(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(isOpen(path));
    // Dropping the last reference to the web view stops its open tasks and releases the file.
    webView.reset();
    EXPECT_TRUE(task->isStopped());
    EXPECT_TRUE(fileCloses());
    EXPECT_EQ(task->protocolErrors(), std::vector<std::string>());
}

TEST_F(StreamingTest, AServerThatGoesAbandonsItsReads)
{
    auto server = std::make_shared<AMBSchemeFileServer>();
    // Serves a bare task with no web view or handler, so the server's own lifetime is what gets
    // tested.
    auto task = std::make_shared<HeadlessSchemeTask>(platform::URLRequest(*platform::URL::parse("app://localhost/big.bin")));
    server->serve(task, { bundle.path() + "/www", "app", "index.html" });
    // Destroying the server from its first data callback must abandon the reads still in flight.
    task->setDataObserver([&](size_t) { server.reset(); });

    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return !server; }, std::chrono::seconds(5)));
    EXPECT_TRUE(fileCloses());
    platform::MainLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(task->body().size(), AMBSchemeFileServer::chunkSize);
    // The task is left neither finished nor failed: only the first chunk came, and nothing follows
    // it.
    EXPECT_FALSE(task->isDone());
}

TEST_F(StreamingTest, AFileThatShrinksWhileReadFailsTheTask)
{
    platform::LogCapture log;
    auto task = webView->fetch(*platform::URL::parse("app://localhost/big.bin"));
    // Cutting the file to 10 bytes after the first chunk makes the next read come up short.
    task->setDataObserver([this](size_t) { std::filesystem::resize_file(path, 10); });

    ASSERT_TRUE(task->waitUntilDone());
    EXPECT_FALSE(task->isFinished());
    ASSERT_TRUE(task->error());
    // The failure reaches the task as an error and a log line naming the path, not as a protocol
    // error.
    EXPECT_TRUE(log.contains("Could not read " + path + ": the file ended early"));
    EXPECT_EQ(task->protocolErrors(), std::vector<std::string>());
}
