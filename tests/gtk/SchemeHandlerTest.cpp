/*
 * Drives the test URL scheme handler through the web view. It covers page loads; fetch answers
 * with their status, type, extra header and body; large streamed bodies; handler failures; missing
 * paths; and the stopping of tasks left unanswered. Each test fills the scheme's resource, stream,
 * failure or hanging tables before loading. The page's probe() then turns each fetch into one
 * posted message.
 */
#include "gtk/GtkTestSupport.h"

namespace gtktest {
namespace {

// probe catches a rejected fetch and returns its text in an error field, so a failed fetch still
// posts an answer instead of leaving nextMessage waiting.
const char* const fetchPage = R"(<!doctype html><title>served</title><script>
async function probe(path) {
  try {
    const response = await fetch(path);
    const body = await response.text();
    return { path, status: response.status, type: response.headers.get('Content-Type'),
             extra: response.headers.get('X-Extra'), body };
  } catch (error) {
    return { path, error: String(error) };
  }
}
</script>)";

class SchemeHandlerTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        scheme->resources["/index.html"] = { 200, "text/html", fetchPage, {} };
    }
};

TEST_F(SchemeHandlerTest, ServesThePageAndAnswersFetchWithStatusTypeHeadersAndBody)
{
    scheme->resources["/data.json"] = { 200, "application/json", R"({"a":1})", { { "X-Extra", "yes" } } };
    scheme->resources["/gone.txt"] = { 410, "text/plain", "gone", {} };
    loadAndWait("/index.html");
    // Exactly start then finish: the served page caused no failure or extra navigation event.
    ASSERT_EQ(navigation->events, (std::vector<std::string> { "start", "finish" }));
    // WebKitGTK tells the title a moment after the load ends.
    EXPECT_TRUE(waitFor([&] { return webView->title() == "served"; }));
    EXPECT_EQ(webView->url()->absoluteString(), "app://localhost/index.html");

    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* body;
    };
    // /missing.png has no entry, yet fetch resolves with a 404 text/plain "not found" response
    // rather than rejecting.
    const Case cases[] = {
        { "/data.json", 200, "application/json", R"({"a":1})" },
        { "/gone.txt", 410, "text/plain", "gone" },
        { "/missing.png", 404, "text/plain", "not found" },
    };
    for (const auto& c : cases) {
        evaluate(std::string("probe('") + c.path + "').then(r => window.webkit.messageHandlers.test.postMessage(r))");
        Value answer = nextMessage();
        SCOPED_TRACE(answer.dump());
        EXPECT_EQ(answer.value("status", 0), c.status);
        EXPECT_EQ(answer.value("type", ""), c.type);
        EXPECT_EQ(answer.value("body", ""), c.body);
    }
    // X-Extra is checked with a call of its own because only /data.json sets it.
    evaluate("probe('/data.json').then(r => window.webkit.messageHandlers.test.postMessage(r))");
    EXPECT_EQ(nextMessage().value("extra", ""), "yes");
}

TEST_F(SchemeHandlerTest, StreamsATenMegabyteBodyThatFetchReadsWhole)
{
    // 10 × 1024 × 1024 = 10,485,760 bytes.
    const size_t size = 10 * 1024 * 1024;
    // Paced, each chunk waits for the web view to read the last: a read that
    // never told the handler would leave the fetch hanging.
    scheme->streams["/big.bin"] = size;
    scheme->streams["/paced.bin"] = size;
    scheme->paced.insert("/paced.bin");
    // The unsigned sum wraps modulo 2^32, as the page's ">>> 0" sum does, so both sides agree even
    // though the real total would overflow.
    std::uint32_t expected = 0;
    for (size_t i = 0; i < size; ++i)
        expected += TestSchemeHandler::streamByte(i);
    loadAndWait("/index.html");
    for (const char* path : { "/big.bin", "/paced.bin" }) {
        evaluate(std::string("fetch('") + path + R"(').then(r => r.arrayBuffer()).then(buffer => {
            const bytes = new Uint8Array(buffer);
            let sum = 0;
            for (let i = 0; i < bytes.length; i++) sum = (sum + bytes[i]) >>> 0;
            window.webkit.messageHandlers.test.postMessage({ length: bytes.length, sum });
        }, error => window.webkit.messageHandlers.test.postMessage({ error: String(error) })))");
        // Reading 10 MiB, and paced at that, takes many loop turns, hence the longer timeout.
        Value answer = nextMessage(60s);
        // Numbers come back from the page as doubles; 10,485,760 and any 32-bit sum fit in a
        // double exactly, so the comparisons are exact.
        EXPECT_EQ(answer.value("length", 0.0), double(size)) << path << " " << answer.dump();
        EXPECT_EQ(answer.value("sum", 0.0), double(expected)) << path;
    }
}

TEST_F(SchemeHandlerTest, AHandlerFailureFailsTheProvisionalNavigationWithItsError)
{
    // The failure's code and description must reach the navigation error unchanged.
    scheme->failures["/broken.html"] = { "TestDomain", 42, "the disk is on fire" };
    loadAndWait("/broken.html");
    ASSERT_EQ(navigation->events, (std::vector<std::string> { "start", "failProvisional" }));
    EXPECT_EQ(navigation->errors.at(0).code, 42);
    EXPECT_EQ(navigation->errors.at(0).localizedDescription, "the disk is on fire");
}

TEST_F(SchemeHandlerTest, AMissingPageStillFinishesItsNavigation)
{
    // No resource exists for /nowhere, but the handler's 404 is still a response, so the
    // navigation finishes rather than failing.
    loadAndWait("/nowhere");
    EXPECT_EQ(navigation->events, (std::vector<std::string> { "start", "finish" }));
}

TEST_F(SchemeHandlerTest, AnUnansweredTaskIsStoppedWhenThePageGoesAway)
{
    // A hanging path is started but never answered, which leaves its task open.
    scheme->hanging.insert("/slow.json");
    loadAndWait("/index.html");
    // The trailing 0 makes the script's value a plain number rather than the fetch's promise.
    evaluate("fetch('/slow.json'); 0");
    ASSERT_TRUE(waitFor([&] { return std::count(scheme->started.begin(), scheme->started.end(), "/slow.json") == 1; }));
    // While the page lives, the open task is not stopped.
    EXPECT_TRUE(scheme->stopped.empty());
    scheme->resources["/next.html"] = { 200, "text/html", "<title>next</title>", {} };
    loadAndWait("/next.html");
    // Loading another page abandons the fetch, and the handler must be told to stop it.
    EXPECT_TRUE(waitFor([&] { return !scheme->stopped.empty(); })) << "no stop for the abandoned request";
    EXPECT_EQ(scheme->stopped, (std::vector<std::string> { "/slow.json" }));
}

TEST_F(SchemeHandlerTest, AnUnansweredTaskIsStoppedWhenTheWebViewGoesAway)
{
    scheme->hanging.insert("/slow.json");
    loadAndWait("/index.html");
    evaluate("fetch('/slow.json'); 0");
    ASSERT_TRUE(waitFor([&] { return std::count(scheme->started.begin(), scheme->started.end(), "/slow.json") == 1; }));
    webView->removeFromSuperview();
    webView.reset();
    // This is checked right after the reset, with no loop turn, so the stop has to come from the
    // web view's own teardown.
    EXPECT_EQ(scheme->stopped, (std::vector<std::string> { "/slow.json" }));
    // WebKit's own cancellation arrives later and must not stop it twice.
    platform::MainLoop::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(scheme->stopped.size(), 1u);
}

} // namespace
} // namespace gtktest
