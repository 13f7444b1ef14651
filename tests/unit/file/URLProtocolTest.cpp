/*
 * Drives the ambfile URL handler directly with a recording task. The tests check the response,
 * headers and body it sends for files, missing items and stopped loads, and its static checks for
 * scheme and cache equivalence. load initialises the plugin, starts the handler, and spins the
 * main loop until the task has finished or failed.
 */
#include <gtest/gtest.h>

#include "AMBFilesystemURLProtocol.h"
#include "Platform/MainLoop.h"
#include "unit/file/FilePluginFixture.h"

namespace {

/// Records what the handler answers.
class RecordingTask : public platform::URLSchemeTask {
public:
    explicit RecordingTask(const std::string& url)
        : m_request(*platform::URL::parse(url))
    {
    }

    const platform::URLRequest& request() const override { return m_request; }
    void didReceiveResponse(const platform::URLResponse& received) override { response = received; }
    void didReceiveData(const std::uint8_t* data, size_t size) override { body.append(reinterpret_cast<const char*>(data), size); }
    void didFinish() override { ++finished; }
    void didFailWithError(const platform::Error&) override { ++failed; }

    std::optional<platform::URLResponse> response;
    std::string body;
    // Counters rather than flags, so a test can require exactly one didFinish.
    int finished = 0;
    int failed = 0;

private:
    platform::URLRequest m_request;
};

class URLProtocolTest : public FilePluginFixture {
protected:
    std::shared_ptr<RecordingTask> load(const std::string& url)
    {
        plugin();
        auto task = std::make_shared<RecordingTask>(url);
        handler->startLoading(task);
        // Waits up to five seconds for either didFinish or didFailWithError.
        EXPECT_TRUE(platform::MainLoop::runUntil([&] { return task->finished + task->failed > 0; }, std::chrono::seconds(5))) << url;
        return task;
    }

    std::shared_ptr<AMBFilesystemURLProtocol> handler = std::make_shared<AMBFilesystemURLProtocol>();
};

TEST_F(URLProtocolTest, AnswersAFileWithItsTypeAndNoCaching)
{
    writeFile(documentsPath() + "/img/a b.png", "PNG DATA");
    // The %20 names the file "a b.png", while the response URL keeps the escaped form.
    auto task = load("ambfile://localhost/persistent/img/a%20b.png");
    ASSERT_TRUE(task->response);
    EXPECT_EQ(task->response->statusCode, 200);
    EXPECT_EQ(task->response->url.absoluteString(), "ambfile://localhost/persistent/img/a%20b.png");
    // Exactly these two header fields, and nothing else.
    EXPECT_EQ(task->response->headerFields, (std::map<std::string, std::string> {
        { "Cache-Control", "no-cache" }, { "Content-Type", "image/png" } }));
    EXPECT_EQ(task->body, "PNG DATA");
    EXPECT_EQ(task->finished, 1);
}

TEST_F(URLProtocolTest, MissingItemsAndUnknownFileSystemsAre404)
{
    // A missing file, an unknown file system name and a directory path each get a 404 with only
    // the Cache-Control header and an empty body, finished rather than failed.
    for (const char* url : { "ambfile://localhost/persistent/missing.png", "ambfile://localhost/nosuchfs/a.png",
             "ambfile://localhost/persistent/" }) {
        auto task = load(url);
        ASSERT_TRUE(task->response) << url;
        EXPECT_EQ(task->response->statusCode, 404) << url;
        EXPECT_EQ(task->response->headerFields, (std::map<std::string, std::string> { { "Cache-Control", "no-cache" } })) << url;
        EXPECT_EQ(task->body, "") << url;
        EXPECT_EQ(task->finished, 1) << url;
    }
}

TEST_F(URLProtocolTest, AStoppedLoadIsNotAnswered)
{
    writeFile(documentsPath() + "/a.txt", "a");
    plugin();
    auto task = std::make_shared<RecordingTask>("ambfile://localhost/persistent/a.txt");
    handler->startLoading(task);
    // Stops the task before the main loop has run, so the handler's answer must be dropped.
    handler->stopLoading(task);
    // The second load runs the loop until its own answer arrives, and the extra 50 ms spin gives
    // any late answer to the stopped task time to show.
    auto other = load("ambfile://localhost/persistent/a.txt");
    platform::MainLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(task->finished, 0);
    EXPECT_FALSE(task->response);
    EXPECT_EQ(other->finished, 1);
}

TEST(URLProtocolRequestTest, OnlyTheAmbfileSchemeAndCacheEquivalence)
{
    auto request = [](const char* url) { return platform::URLRequest(*platform::URL::parse(url)); };
    EXPECT_TRUE(AMBFilesystemURLProtocol::canInitWithRequest(request("ambfile://localhost/persistent/a")));
    EXPECT_FALSE(AMBFilesystemURLProtocol::canInitWithRequest(request("file:///a")));
    // These pairs show that a different scheme alone keeps two requests equivalent, while a
    // different path does not.
    EXPECT_TRUE(AMBFilesystemURLProtocol::requestIsCacheEquivalent(request("ambfile://localhost/a"), request("x://localhost/a")));
    EXPECT_FALSE(AMBFilesystemURLProtocol::requestIsCacheEquivalent(request("ambfile://localhost/a"), request("ambfile://localhost/b")));
}

} // namespace
