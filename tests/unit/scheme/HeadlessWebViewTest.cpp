/*
 * Exercises the headless web view's navigation policy, history and scheme-task bookkeeping with
 * stub delegates and handlers. DeferringDelegate stores each decision handler so a test can answer
 * it later, in any order. StubbornHandler answers on start and keeps calling back after a stop, so
 * the task's protocol-error log can be checked. navigate waits for a decision, the load methods
 * start at once, and fetch runs a scheme task against the configured handlers.
 */
#include <gtest/gtest.h>

#include "Platform/headless/HeadlessWebView.h"

using platform::NavigationAction;
using platform::NavigationActionPolicy;
using platform::URL;
using platform::URLRequest;
using platform::headless::HeadlessWebView;

namespace {

/// Keeps every decision handler for the test to call later.
class DeferringDelegate : public platform::NavigationDelegate {
public:
    // Never answers here, so navigate returns with the navigation still pending until the test
    // calls the stored handler.
    void decidePolicyForNavigationAction(platform::WebView&, const NavigationAction&, DecisionHandler handler) override
    {
        pending.push_back(std::move(handler));
    }
    void didStartProvisionalNavigation(platform::WebView&) override { ++started; }
    void didFinishNavigation(platform::WebView&) override { ++finished; }

    std::vector<DecisionHandler> pending;
    int started = 0;
    int finished = 0;
};

/// Answers once, then keeps answering after the web view stopped it.
class StubbornHandler : public platform::URLSchemeHandler {
public:
    void startURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task) override
    {
        // Answers synchronously during start, so the response already exists when fetch returns.
        task->didReceiveResponse(platform::URLResponse { task->request().url, "text/plain", 1, std::nullopt, 200, {} });
    }
    void stopURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task) override
    {
        // Calling back after the stop is what the headless task records as protocol errors instead
        // of delivering.
        const std::uint8_t byte = 'x';
        task->didReceiveData(&byte, 1);
        task->didFinish();
    }
};

// mainFrame may be true, false, or nullopt for a target frame that is not known.
NavigationAction mainFrameAction(const std::string& url, std::optional<bool> mainFrame = true)
{
    NavigationAction action { URLRequest(*URL::parse(url)) };
    action.targetFrameIsMainFrame = mainFrame;
    return action;
}

} // namespace

class HeadlessWebViewTest : public testing::Test {
protected:
    void SetUp() override { webView->setNavigationDelegate(delegate); }

    std::string currentURL() const { return webView->url() ? webView->url()->absoluteString() : ""; }

    // Even with a null configuration, configuration() stays usable: the scheme-task test adds a
    // handler through it.
    std::shared_ptr<HeadlessWebView> webView = std::make_shared<HeadlessWebView>(platform::Rect {}, nullptr);
    std::shared_ptr<DeferringDelegate> delegate = std::make_shared<DeferringDelegate>();
};

TEST_F(HeadlessWebViewTest, NavigationsWaitForTheDelegatesFirstDecision)
{
    // Each navigate only hands the decision to the delegate and returns nullopt; the URL stays
    // unset until an Allow arrives.
    EXPECT_EQ(webView->navigate(mainFrameAction("https://a.example/")), std::nullopt);
    EXPECT_EQ(webView->navigate(mainFrameAction("https://frame.example/", false)), std::nullopt);
    EXPECT_EQ(webView->navigate(mainFrameAction("https://refused.example/")), std::nullopt);
    ASSERT_EQ(delegate->pending.size(), 3u);
    EXPECT_FALSE(webView->url());

    // Only the first answer to a handler counts, so the repeated Cancel is ignored. An allowed
    // navigation that does not target the main frame, and a cancelled one, change neither the URL
    // nor the started count.
    delegate->pending[0](NavigationActionPolicy::Allow);
    delegate->pending[0](NavigationActionPolicy::Cancel);
    delegate->pending[1](NavigationActionPolicy::Allow);
    delegate->pending[2](NavigationActionPolicy::Cancel);
    EXPECT_EQ(currentURL(), "https://a.example/");
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(delegate->started, 1);

    // Ends the current load and reports it to the delegate exactly once.
    webView->finishLoad();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(delegate->finished, 1);
}

TEST_F(HeadlessWebViewTest, LoadsStartAtOnceAndMakeAHistory)
{
    // Programmatic loads skip the policy decision, and each starts a provisional navigation,
    // giving three history entries.
    webView->loadRequest(URLRequest(*URL::parse("app://localhost/one.html")));
    // An HTML string without a base URL becomes an about:blank entry, as goForward later shows.
    webView->loadHTMLString("<p>two</p>", std::nullopt);
    webView->loadFileURL(*URL::parse("file:///www/three.html"), *URL::parse("file:///www/"));
    EXPECT_TRUE(delegate->pending.empty());
    EXPECT_EQ(delegate->started, 3);
    EXPECT_EQ(currentURL(), "file:///www/three.html");

    // Two steps back from the third entry reach the first, where there is nothing further back.
    webView->goBack();
    webView->goBack();
    EXPECT_EQ(currentURL(), "app://localhost/one.html");
    EXPECT_FALSE(webView->canGoBack());
    webView->goForward();
    EXPECT_EQ(currentURL(), "about:blank");

    // A new load drops the pages ahead.
    webView->loadRequest(URLRequest(*URL::parse("app://localhost/four.html")));
    // The load from the middle entry discarded the file entry that was ahead of it, so going back
    // lands on about:blank again.
    EXPECT_FALSE(webView->canGoForward());
    webView->goBack();
    EXPECT_EQ(currentURL(), "about:blank");
}

TEST_F(HeadlessWebViewTest, SchemeTasksReportAnswersAfterAStop)
{
    webView->configuration()->setURLSchemeHandler(std::make_shared<StubbornHandler>(), "app");
    // The scheme is matched without letter case: "APP" reaches the handler registered for "app".
    auto task = webView->fetch(*URL::parse("APP://localhost/a.txt"));
    ASSERT_TRUE(task->response());
    // The stop makes StubbornHandler send a byte and finish. Both calls are logged in order as
    // protocol errors, and the byte never reaches body().
    webView->stopTask(task);
    EXPECT_EQ(task->protocolErrors(),
        (std::vector<std::string> { "didReceiveData after the task was stopped", "didFinish after the task was stopped" }));
    EXPECT_TRUE(task->body().empty());

    // A scheme with no handler fails the task with an error instead of leaving it unanswered.
    auto unhandled = webView->fetch(*URL::parse("nothing://localhost/a.txt"));
    EXPECT_TRUE(unhandled->error());
}
