/*
 * Shared support for the GTK web-view tests: a scripted scheme handler and the WebViewTest
 * fixture. The handler settles each request by its path, and the fixture routes the "app" scheme
 * to it and the "test" messages to a recorder. SetUp builds that configuration, a window and a
 * root view. The web view itself is created on the first loadAndWait. Every helper that waits
 * pumps the main loop with a time limit, and nextMessage hands out recorded messages in arrival
 * order.
 */
#include "gtk/GtkTestSupport.h"

#include <algorithm>

namespace gtktest {

void TestSchemeHandler::startURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task)
{
    // Every path is recorded before any decision, held ones included.
    std::string path = task->request().url.path();
    started.push_back(path);
    // Precedence is hanging, then failures, then streams, then resources.
    if (hanging.count(path)) {
        // Held tasks are kept alive and never answered, so a load can be observed that never ends.
        m_held.push_back(task);
        return;
    }
    if (auto failure = failures.find(path); failure != failures.end()) {
        task->didFailWithError(failure->second);
        return;
    }
    // An expected length of -1 means the length is unknown; only non-streamed responses set it.
    platform::URLResponse response { task->request().url, "", -1, std::nullopt, 200, {} };
    if (auto stream = streams.find(path); stream != streams.end()) {
        response.mimeType = "application/octet-stream";
        task->didReceiveResponse(response);
        streamChunk(task, 0, stream->second);
        return;
    }
    auto it = resources.find(path);
    // A path with no resource gets a 404 with the body "not found".
    Resource resource = it != resources.end() ? it->second : Resource { 404, "text/plain", "not found", {} };
    response.statusCode = resource.status;
    response.mimeType = resource.mimeType;
    response.expectedContentLength = std::int64_t(resource.body.size());
    response.headerFields = resource.headers;
    // Content-Type always follows mimeType, even if the resource's headers set it.
    response.headerFields["Content-Type"] = resource.mimeType;
    task->didReceiveResponse(response);
    task->didReceiveData(reinterpret_cast<const std::uint8_t*>(resource.body.data()), resource.body.size());
    task->didFinish();
}

// The weak pointer ends the chain silently once the task is gone.
void TestSchemeHandler::streamChunk(std::weak_ptr<platform::URLSchemeTask> weakTask, size_t offset, size_t total)
{
    // One chunk per turn of the main loop, as a handler reading a file in
    // the background would deliver it; a paced one once the last is read.
    platform::MainLoop::post([this, weakTask, offset, total] {
        auto task = weakTask.lock();
        if (!task)
            return;
        // Chunks are 256 KiB. For example, a total of 600 KiB goes out as 256, 256 and 88 KiB,
        // then didFinish.
        size_t size = std::min<size_t>(256 * 1024, total - offset);
        std::vector<std::uint8_t> chunk(size);
        for (size_t i = 0; i < size; ++i)
            chunk[i] = streamByte(offset + i);
        task->didReceiveData(chunk.data(), chunk.size());
        if (offset + size == total) {
            task->didFinish();
        } else if (paced.count(task->request().url.path())) {
            // A paced path waits until the task reports its buffer below one chunk before
            // producing the next.
            task->notifyWhenBufferedBelow(size, [this, weakTask, next = offset + size, total] {
                streamChunk(weakTask, next, total);
            });
        } else {
            streamChunk(weakTask, offset + size, total);
        }
    });
}

void WebViewTest::SetUp()
{
    configuration = std::make_shared<platform::WebViewConfiguration>();
    configuration->processPool = platform::Backend::current().createProcessPool();
    // The configuration must be complete here, because createWebView passes it at creation.
    configuration->setURLSchemeHandler(scheme, "app");
    configuration->userContentController->addScriptMessageHandler(messages, "test");
    window = std::make_unique<platform::gtk::GtkWindowHost>(platform::Size { 640, 480 }, "gtk backend test");
    root = std::make_shared<platform::gtk::GtkView>(platform::Rect { 0, 0, 640, 480 });
    window->setRootView(root);
    window->show();
}

void WebViewTest::TearDown()
{
    if (webView)
        webView->removeFromSuperview();
    webView.reset();
    window.reset();
    // Let WebKit finish tearing the page down before the next case.
    platform::MainLoop::runUntil([] { return false; }, 50ms);
}

void WebViewTest::createWebView()
{
    webView = std::static_pointer_cast<platform::gtk::GtkWebView>(
        platform::Backend::current().createWebView(root->bounds(), configuration));
    webView->setNavigationDelegate(navigation);
    root->addSubview(webView);
}

void WebViewTest::loadAndWait(const std::string& path)
{
    if (!webView)
        createWebView();
    // The ends counted so far are the baseline, so an end from an earlier load cannot satisfy this
    // wait.
    size_t ends = navigation->count("finish") + navigation->count("failProvisional") + navigation->count("fail");
    webView->loadRequest(platform::URLRequest(*platform::URL::parse("app://localhost" + path)));
    // On failure, ASSERT_TRUE returns from this helper only.
    ASSERT_TRUE(waitFor([&] {
        return navigation->count("finish") + navigation->count("failProvisional") + navigation->count("fail") > ends;
    })) << "no end of load for " << path;
}

WebViewTest::Evaluation WebViewTest::evaluate(const std::string& script)
{
    std::optional<Evaluation> result;
    webView->evaluateJavaScript(script, [&](const Value& value, const std::optional<std::string>& error) {
        result = Evaluation { value, error };
    });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); })) << "no answer for " << script;
    // After a timeout, the result is an empty Value with the error "timed out".
    return result.value_or(Evaluation { Value(), "timed out" });
}

Value WebViewTest::nextMessage(std::chrono::milliseconds timeout)
{
    if (!waitFor([&] { return messages->messages.size() > m_readMessages; }, timeout)) {
        ADD_FAILURE() << "the page sent no message";
        return Value();
    }
    // The counter advances, so each message is returned exactly once.
    return messages->messages[m_readMessages++].body;
}

} // namespace gtktest
