/*
 * Checks that JavaScript dialogs and page-opened windows go through the web view's UI delegate.
 * ScriptedUI records each request in seen. It answers dialogs by posting the completion to the
 * main loop, so the page stays blocked across loop turns. It makes new web views from the
 * configuration it is handed, keeps them in windows, and counts closes. The fixture creates the
 * web view and sets this delegate before each test; the test pages open their dialogs from a
 * timer.
 */
#include "gtk/GtkTestSupport.h"

namespace gtktest {
namespace {

/// Answers the page's dialogs as a person would, from later turns of the loop.
class ScriptedUI : public platform::UIDelegate {
public:
    std::vector<std::string> seen;
    bool confirmAnswer = true;
    std::optional<std::string> promptAnswer;
    std::vector<std::shared_ptr<platform::WebView>> windows;
    int closed = 0;

    void runJavaScriptAlertPanel(platform::WebView&, const std::string& message, std::function<void()> completion) override
    {
        seen.push_back("alert:" + message);
        // The completion runs on a later turn of the loop, and the page's script stays blocked in
        // alert until then.
        platform::MainLoop::post(std::move(completion));
    }
    void runJavaScriptConfirmPanel(platform::WebView&, const std::string& message, std::function<void(bool)> completion) override
    {
        seen.push_back("confirm:" + message);
        // The answer is copied when the dialog opens, so changing confirmAnswer later affects only
        // later dialogs.
        platform::MainLoop::post([completion, answer = confirmAnswer] { completion(answer); });
    }
    void runJavaScriptTextInputPanel(platform::WebView&, const std::string& prompt, const std::string& defaultText,
        std::function<void(std::optional<std::string>)> completion) override
    {
        seen.push_back("prompt:" + prompt + "|" + defaultText);
        platform::MainLoop::post([completion, answer = promptAnswer] { completion(answer); });
    }
    std::shared_ptr<platform::WebView> createWebView(platform::WebView& opener, std::shared_ptr<platform::WebViewConfiguration> configuration,
        const platform::NavigationAction& action, const platform::WindowFeatures&) override
    {
        seen.push_back("create:" + action.request.url.path());
        // The new view takes the opener's frame and the configuration passed in, which carries the
        // opener's scheme handlers; storing it in windows keeps it alive until the test clears the
        // list.
        auto created = platform::Backend::current().createWebView(opener.frame(), configuration);
        windows.push_back(created);
        return created;
    }
    void webViewDidClose(platform::WebView&) override { ++closed; }
};

class UIDelegateTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        createWebView();
        webView->setUIDelegate(ui);
    }
    std::shared_ptr<ScriptedUI> ui = std::make_shared<ScriptedUI>();
};

TEST_F(UIDelegateTest, DialogsWaitForTheDelegatesAnswers)
{
    scheme->resources["/index.html"] = { 200, "text/html", R"(<script>
        const post = value => window.webkit.messageHandlers.test.postMessage(value);
        setTimeout(() => {
          alert('hello');
          post(['confirm', confirm('sure?')]);
          post(['prompt', prompt('name?', 'anon')]);
        }, 0);
    </script>)", {} };
    ui->promptAnswer = "typed";
    loadAndWait("/index.html");
    EXPECT_EQ(nextMessage(), Value::parse(R"(["confirm",true])"));
    EXPECT_EQ(nextMessage(), Value::parse(R"(["prompt","typed"])"));
    // Each dialog is seen once, in the page's order, with the prompt's default text after the bar.
    EXPECT_EQ(ui->seen, (std::vector<std::string> { "alert:hello", "confirm:sure?", "prompt:name?|anon" }));
}

TEST_F(UIDelegateTest, ACancelledPromptGivesNoValueAndARefusedConfirmFalse)
{
    scheme->resources["/index.html"] = { 200, "text/html", R"(<script>
        setTimeout(() => window.webkit.messageHandlers.test.postMessage([confirm('sure?'), prompt('name?', 'anon')]), 0);
    </script>)", {} };
    ui->confirmAnswer = false;
    ui->promptAnswer = std::nullopt;
    loadAndWait("/index.html");
    // The refused confirm gives false, and the empty prompt answer reaches the page as null.
    EXPECT_EQ(nextMessage(), Value::parse("[false,null]"));
}

TEST_F(UIDelegateTest, WithoutADelegateDialogsAnswerAtOnce)
{
    // With the delegate cleared, alert returns at once, confirm answers false and prompt answers
    // null.
    webView->setUIDelegate({});
    scheme->resources["/index.html"] = { 200, "text/html", R"(<script>
        setTimeout(() => { alert('x'); window.webkit.messageHandlers.test.postMessage([confirm('y'), prompt('z', 'd')]); }, 0);
    </script>)", {} };
    loadAndWait("/index.html");
    EXPECT_EQ(nextMessage(), Value::parse("[false,null]"));
}

TEST_F(UIDelegateTest, APageWindowIsCreatedByTheDelegateAndClosesThroughIt)
{
    scheme->resources["/index.html"] = { 200, "text/html", "<title>opener</title>", {} };
    scheme->resources["/child.html"] = { 200, "text/html", R"(<title>child</title><script>
        window.webkit.messageHandlers.test.postMessage('child loaded');
    </script>)", {} };
    loadAndWait("/index.html");
    evaluate("window.open('/child.html'); 0");
    EXPECT_EQ(nextMessage(), Value("child loaded"));
    ASSERT_EQ(ui->windows.size(), 1u);
    EXPECT_EQ(ui->seen, (std::vector<std::string> { "create:/child.html" }));
    EXPECT_TRUE(waitFor([&] { return ui->windows[0]->title() == "child"; }));
    // The child shares the very same app scheme handler object as the opener.
    EXPECT_EQ(ui->windows[0]->configuration()->urlSchemeHandlers.at("app"), scheme);

    // The child gets the delegate too, so that window.close() on it reaches webViewDidClose.
    ui->windows[0]->setUIDelegate(ui);
    ui->windows[0]->evaluateJavaScript("window.close()", {});
    EXPECT_TRUE(waitFor([&] { return ui->closed == 1; }));

    // The window's page goes away with its web view.
    gpointer child = std::static_pointer_cast<platform::gtk::GtkWebView>(ui->windows[0])->webKitWebView();
    // The weak pointer sets child to null when the WebKitWebView is finalised, so the wait can
    // watch it without holding a reference.
    g_object_add_weak_pointer(G_OBJECT(child), &child);
    ui->windows.clear();
    EXPECT_TRUE(waitFor([&] { return child == nullptr; }, 5s)) << "the window's WebKitWebView leaked";
    // If the object outlived the wait, the weak pointer is removed so that GObject never writes
    // into this stack variable after the test returns.
    if (child)
        g_object_remove_weak_pointer(G_OBJECT(child), &child);
}

} // namespace
} // namespace gtktest
