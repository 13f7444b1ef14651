/*
 * Checks how navigation decisions reach the delegate: the type and target frame each action
 * carries, and whether Cancel, Allow or no answer at all stops or lets through a load. The fixture
 * serves three pages from the test scheme and makes the recording navigation delegate cancel only
 * /blocked.html. It then loads the start page before each test. Actions are recorded in the order
 * they are asked, so helpers search from the newest.
 */
#include "gtk/GtkTestSupport.h"

#include "Platform/Log.h"

namespace gtktest {
namespace {

class NavigationTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        scheme->resources["/index.html"] = { 200, "text/html", R"(<title>start</title>
            <a id="allowed" href="/second.html">second</a>
            <a id="blocked" href="/blocked.html">blocked</a>
            <a id="popup" href="/second.html" target="_blank">popup</a>
            <form id="form" action="/second.html"><input name="q" value="1"></form>)", {} };
        scheme->resources["/second.html"] = { 200, "text/html", "<title>second</title>", {} };
        scheme->resources["/blocked.html"] = { 200, "text/html", "<title>blocked</title>", {} };
        // Only the path is compared, so the form submission to /second.html?q=1 is allowed like
        // any other page, and only /blocked.html is cancelled.
        navigation->policy = [](const platform::NavigationAction& action) {
            return action.request.url.path() == "/blocked.html" ? platform::NavigationActionPolicy::Cancel
                                                                : platform::NavigationActionPolicy::Allow;
        };
        loadAndWait("/index.html");
    }

    const platform::NavigationAction* lastActionFor(const std::string& path) const
    {
        // The search runs from the back because a path such as /second.html can be asked for more
        // than once, and the newest action is the one the test just caused; it returns null when
        // no action for the path was recorded.
        for (auto it = navigation->actions.rbegin(); it != navigation->actions.rend(); ++it)
            if (it->request.url.path() == path)
                return &*it;
        return nullptr;
    }
};

TEST_F(NavigationTest, TheFirstLoadIsDecidedAsOtherInTheMainFrame)
{
    auto* action = lastActionFor("/index.html");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->navigationType, platform::NavigationTypeOther);
    EXPECT_EQ(action->targetFrameIsMainFrame, true);
    // For a top-level load, the main document URL is the request's own URL.
    EXPECT_EQ(action->request.mainDocumentURL, action->request.url);
}

TEST_F(NavigationTest, ACancelledLinkLeavesThePageAndAnAllowedOneFollows)
{
    evaluate("document.getElementById('blocked').click()");
    ASSERT_TRUE(waitFor([&] { return lastActionFor("/blocked.html") != nullptr; }));
    // The condition never holds, so this only turns the loop for 300 ms, giving a wrongly allowed
    // load time to start before the URL and the started list are checked.
    platform::MainLoop::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(webView->url()->path(), "/index.html");
    // started lists the paths the scheme handler was asked for, so zero shows that the cancel came
    // before any request reached the handler.
    EXPECT_EQ(std::count(scheme->started.begin(), scheme->started.end(), "/blocked.html"), 0);

    // The finish count is taken before the click, so the wait needs a new finish and not the one
    // left over from the start page.
    size_t finished = navigation->count("finish");
    evaluate("document.getElementById('allowed').click()");
    ASSERT_TRUE(waitFor([&] { return navigation->count("finish") > finished; }));
    EXPECT_EQ(webView->url()->path(), "/second.html");
    // A click made by script is reported as a link activation, as a user's is.
    EXPECT_EQ(lastActionFor("/second.html")->navigationType, platform::NavigationTypeLinkActivated);
    EXPECT_EQ(lastActionFor("/blocked.html")->navigationType, platform::NavigationTypeLinkActivated);
}

TEST_F(NavigationTest, FormsReloadsAndHistoryHaveTheirTypes)
{
    size_t finished = navigation->count("finish");
    evaluate("document.getElementById('form').submit()");
    ASSERT_TRUE(waitFor([&] { return navigation->count("finish") > finished; }));
    EXPECT_EQ(navigation->actions.back().navigationType, platform::NavigationTypeFormSubmitted);
    EXPECT_EQ(navigation->actions.back().request.url.query(), "q=1");

    finished = navigation->count("finish");
    webView->reload();
    ASSERT_TRUE(waitFor([&] { return navigation->count("finish") > finished; }));
    EXPECT_EQ(navigation->actions.back().navigationType, platform::NavigationTypeReload);

    // The form submission added a history entry and the reload did not, so going back returns to
    // /index.html.
    ASSERT_TRUE(webView->canGoBack());
    finished = navigation->count("finish");
    webView->goBack();
    ASSERT_TRUE(waitFor([&] { return navigation->count("finish") > finished; }));
    EXPECT_EQ(navigation->actions.back().navigationType, platform::NavigationTypeBackForward);
    EXPECT_EQ(webView->url()->path(), "/index.html");
}

TEST_F(NavigationTest, ANewWindowActionHasNoTargetFrame)
{
    evaluate("document.getElementById('popup').click()");
    // The start page's load leaves one action, so a second one means the popup's action has been
    // asked.
    ASSERT_TRUE(waitFor([&] { return navigation->actions.size() > 1; }));
    EXPECT_EQ(navigation->actions.back().request.url.path(), "/second.html");
    // A target="_blank" link names no frame that exists yet, so the field is left empty rather
    // than set to false.
    EXPECT_FALSE(navigation->actions.back().targetFrameIsMainFrame.has_value());
}

TEST_F(NavigationTest, ADecisionDroppedUnansweredCancelsTheNavigation)
{
    class Forgetful : public platform::NavigationDelegate {
    public:
        // The decision handler is dropped without ever being called; the web view must treat that
        // as a cancel and log it.
        void decidePolicyForNavigationAction(platform::WebView&, const platform::NavigationAction&, DecisionHandler) override
        {
            ++asked;
        }
        int asked = 0;
    };
    auto forgetful = std::make_shared<Forgetful>();
    webView->setNavigationDelegate(forgetful);
    platform::LogCapture capture;
    evaluate("document.getElementById('allowed').click()");
    ASSERT_TRUE(waitFor([&] { return forgetful->asked == 1; }));
    platform::MainLoop::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(webView->url()->path(), "/index.html");
    // Exactly one log line shows that the dropped handler was reported once.
    EXPECT_EQ(capture.count("dropped without an answer"), 1u);
}

} // namespace
} // namespace gtktest
