/*
 * Tests the host's web view engine by running it against a headless web view and checking what it
 * sets up and how it reacts. Each test writes a bundle whose config.xml body is the string given
 * to writeBundle, calls start() to build the controller and engine, and then checks the web view's
 * configuration, loads, evaluated scripts, log lines and posted notifications. Some tests also
 * send requests straight to the loopback media server. The fixture's TearDown empties the headless
 * alert queue before the base teardown runs.
 */
#include <gtest/gtest.h>

#include <regex>

#include "AMBNotifications.h"
#include "AMBPluginCapabilities.h"
#include "AMBWebViewUIDelegate.h"
#include "Platform/ApplicationNotifications.h"
#include "Platform/Log.h"
#include "Platform/headless/HeadlessAlerts.h"
#include "support/HTTPTestClient.h"
#include "support/HostFixture.h"
#include "support/TestPlugins.h"

using platform::NavigationAction;
using platform::NavigationActionPolicy;
using platform::URL;
using platform::URLRequest;
using platform::headless::HeadlessAlerts;

namespace {

/// A plugin that answers navigations with a fixed verdict and counts the asks.
class VerdictPlugin : public AMBPlugin, public AMBNavigationPolicyHandler {
public:
    // The name is what className reports, so several instances can be registered side by side, and
    // the verdict is returned unchanged on every ask.
    VerdictPlugin(std::string name, bool verdict)
        : AMBPlugin({})
        , m_name(std::move(name))
        , m_verdict(verdict)
    {
    }
    std::string className() const override { return m_name; }
    // Every call bumps asked, so a test can tell which plugins the engine consulted and where it
    // stopped.
    bool shouldOverrideLoadWithRequest(const URLRequest&, int) override
    {
        ++asked;
        return m_verdict;
    }
    int asked = 0;

private:
    std::string m_name;
    bool m_verdict;
};

// Builds a link-activated navigation for url; URL::parse is dereferenced without a check, so url
// must be parseable.
NavigationAction link(const std::string& url)
{
    return NavigationAction { URLRequest(*URL::parse(url)), platform::NavigationTypeLinkActivated, true };
}

} // namespace

class WebViewEngineTest : public HostFixture {
protected:
    // Emptying the alert queue before the base teardown keeps an alert a test left unanswered out
    // of the next test's pending list.
    void TearDown() override
    {
        HeadlessAlerts::clear();
        HostFixture::TearDown();
    }
};

// With an empty config the engine stays in file mode: no app scheme, no scheme handler, and only
// one user script, which does not mention AMB_ASSETS_URL.
TEST_F(WebViewEngineTest, FileModeWithoutASchemePreference)
{
    writeBundle("");
    start();
    EXPECT_TRUE(engine()->isFileScheme());
    EXPECT_FALSE(controller->appScheme());
    EXPECT_FALSE(engine()->schemeHandler());
    const auto& scripts = webView()->configuration()->userContentController->userScripts();
    ASSERT_EQ(scripts.size(), 1u) << "the media route's script only";
    EXPECT_EQ(scripts[0].source.find("AMB_ASSETS_URL"), std::string::npos);
    EXPECT_TRUE(webView()->configuration()->urlSchemeHandlers.empty());
}

TEST_F(WebViewEngineTest, AppSchemeModeServesTheStartPageWithItsQueryAndFragment)
{
    writeBundle(R"(<preference name="scheme" value="https"/><content src="index.html?x=1#part"/>)");
    start();
    EXPECT_EQ(controller->appScheme(), "app") << "a scheme the web view handles itself becomes app";
    EXPECT_EQ(engine()->assetsURL(), "app://localhost");
    const auto& scripts = webView()->configuration()->userContentController->userScripts();
    // In app-scheme mode the assets script comes first and the media script last, which is why the
    // media test reads back().
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].source, "window.AMB_ASSETS_URL = 'app://localhost';");
    EXPECT_EQ(webView()->configuration()->urlSchemeHandlers.count("app"), 1u);
    EXPECT_EQ(webView()->loads().back().url->absoluteString(), "app://localhost/index.html?x=1#part");

    // The page is fetched through the registered app scheme handler without its query, and the
    // handler is expected to answer 200.
    auto page = webView()->fetch(*URL::parse("app://localhost/index.html"));
    ASSERT_TRUE(page->waitUntilDone());
    EXPECT_EQ(page->response()->statusCode, 200);
}

TEST_F(WebViewEngineTest, TheMediaRouteServesTheWebFolderUntilTheEngineGoes)
{
    struct Case {
        std::string config;
        std::string root;
    };
    const Case cases[] = {
        { R"(<preference name="scheme" value="app"/>)", "app://localhost/" },
        { "", "" },
    };
    for (const auto& c : cases) {
        writeBundle(c.config);
        bundle.write("www/media/clip.webm", "webm bytes");
        start();
        std::string root = c.root.empty() ? URL::fileURLWithPath(bundle.path() + "/www", true).absoluteString() : c.root;
        ASSERT_TRUE(engine()->mediaURL()) << c.config;
        std::string mediaURL = *engine()->mediaURL();
        // The media URL is expected to have the same shape as a LoopbackFileServer base URL:
        // loopback address, a port, and a 32-hex-digit segment.
        EXPECT_TRUE(std::regex_match(mediaURL, std::regex("http://127\\.0\\.0\\.1:[0-9]+/[0-9a-f]{32}/")));
        const auto& script = webView()->configuration()->userContentController->userScripts().back();
        // Both globals are set in one script injected at document start, so they are defined
        // before the page's own scripts run.
        EXPECT_EQ(script.source, "window.AMB_MEDIA_URL = \"" + mediaURL + "\"; window.AMB_MEDIA_ROOT = \"" + root + "\";");
        EXPECT_EQ(script.injectionTime, platform::UserScript::InjectionTime::AtDocumentStart);

        // The port and path come from the media URL itself, so the requests below go straight to
        // the media server with its secret segment as prefix.
        auto url = URL::parse(mediaURL);
        auto port = std::uint16_t(*url->port());
        auto clip = HTTPTestClient::request(port, "GET", url->path() + "media/clip.webm");
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->status, 200);
        EXPECT_EQ(clip->body, "webm bytes");
        // ../config.xml would step out of www into the bundle folder, and the server is expected
        // to answer 404.
        auto config = HTTPTestClient::request(port, "GET", url->path() + "../config.xml");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->status, 404) << "nothing of the bundle outside the web folder";

        // A weak pointer lets the test watch the engine die. Draining the main loop after dropping
        // the controller runs any pending work that still holds the engine. After that, a request
        // to the old port is expected to get no response at all.
        std::weak_ptr<AMBWebViewEngine> gone = engine();
        controller.reset();
        platform::MainLoop::drain();
        EXPECT_TRUE(gone.expired());
        EXPECT_FALSE(HTTPTestClient::request(port, "GET", url->path() + "media/clip.webm")) << "stopped with the engine";
    }
}

TEST_F(WebViewEngineTest, BridgeMessagesReachTheQueueAndFailuresAreLoggedCut)
{
    writeBundle(R"(<feature name="Echo"><param name="ios-package" value="EchoPlugin"/></feature>)");
    registerTestPlugins();
    start();
    // The first element of the array comes back as the callback id in the evaluated script, and
    // the fourth holds the arguments that Echo returns.
    EXPECT_TRUE(webView()->postScriptMessage("ambrel", platform::Value::array({ "Echo1", "Echo", "echo", platform::Value::array({ 1 }) })));
    // The reply script is produced on the main loop, so the test runs the loop for up to five
    // seconds until a script has been evaluated.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !webView()->evaluatedScripts().empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(webView()->evaluatedScripts()[0], "ambrel.require('ambrel/exec').nativeCallback('Echo1',1,[1],0, 1)");

    platform::LogCapture log;
    // At 5000 characters the dumped message is longer than 1024, so the log is expected to hold
    // only its first 1024 characters followed by "[...]".
    std::string longText(5000, 'x');
    // Nope is not a feature in this bundle, so the bridge fails the call and logs it.
    platform::Value body = platform::Value::array({ "Nope1", "Nope", "a", platform::Value::array({ longText }) });
    webView()->postScriptMessage("ambrel", body);
    EXPECT_TRUE(log.contains("FAILED pluginJSON = " + body.dump().substr(0, 1024) + "[...]"));
    // The same body posted to a handler named other must not reach the bridge, so the FAILED line
    // count stays at one.
    webView()->postScriptMessage("other", body);
    EXPECT_EQ(log.count("FAILED pluginJSON"), 1u) << "other handlers' messages are not the bridge's";
}

TEST_F(WebViewEngineTest, NavigationDecisions)
{
    writeBundle("");
    start();
    {
        std::vector<std::string> opened;
        platform::NotificationSubscriptions subscription;
        // Each open-URL notification carries the URL as its object. The test records these to see
        // which navigations were passed on instead of loaded.
        subscription.add(AMBPluginHandleOpenURLNotification, nullptr,
            [&](const platform::Notification& n) { opened.push_back(std::any_cast<URL>(n.object).absoluteString()); });
        // A file URL is allowed without notice. An http(s) URL that no plugin answers is cancelled
        // and announced exactly once.
        EXPECT_EQ(webView()->navigate(link("file:///tmp/a.html")), NavigationActionPolicy::Allow);
        EXPECT_EQ(webView()->navigate(link("https://example.com/")), NavigationActionPolicy::Cancel);
        EXPECT_EQ(opened, std::vector<std::string> { "https://example.com/" }) << "with no plugin answering, other URLs are announced";
        // Once an app scheme is set, its own URLs are allowed without notice. The scheme is
        // cleared again so the plugin checks below run in file mode.
        controller->setAppScheme("app");
        EXPECT_EQ(webView()->navigate(link("app://localhost/b.html")), NavigationActionPolicy::Allow) << "the web folder's own scheme";
        EXPECT_EQ(opened.size(), 1u);
        controller->setAppScheme(std::nullopt);
    }

    // The plugins are registered in the order A, B, C. B refuses, the navigation is cancelled, and
    // C is never asked. A answering true did not stop the search.
    auto allowing = std::make_shared<VerdictPlugin>("A", true);
    auto refusing = std::make_shared<VerdictPlugin>("B", false);
    auto never = std::make_shared<VerdictPlugin>("C", true);
    controller->registerPlugin(allowing, "A");
    controller->registerPlugin(refusing, "B");
    controller->registerPlugin(never, "C");
    EXPECT_EQ(webView()->navigate(link("https://example.com/")), NavigationActionPolicy::Cancel);
    EXPECT_EQ(allowing->asked, 1);
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_EQ(never->asked, 0) << "the first refusal ends the search";
}

TEST_F(WebViewEngineTest, PageEventsFailuresAndReloads)
{
    bundle.write("www/error.html", "error");
    writeBundle(R"(<preference name="ErrorUrl" value="error.html"/>)");
    start();
    auto view = webView();
    int resets = 0, loads = 0;
    platform::NotificationSubscriptions subscriptions;
    // Both subscriptions are limited to this view as sender. One navigation followed by finishLoad
    // is expected to give one reset and one page-did-load.
    subscriptions.add(AMBPluginResetNotification, view.get(), [&](const auto&) { ++resets; });
    subscriptions.add(AMBPageDidLoadNotification, view.get(), [&](const auto&) { ++loads; });
    view->navigate(link("file:///tmp/next.html"));
    view->finishLoad();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(loads, 1);

    platform::LogCapture log;
    // The failure is logged and the ErrorUrl page is loaded from www with the message in an error
    // query parameter. Spaces become %20 and the colon is left as is.
    view->failLoad({ "net", 7, "No route to host" }, true);
    EXPECT_TRUE(log.contains("Failed to load webpage with error: No route to host"));
    EXPECT_EQ(view->loads().back().url->absoluteString(),
        "file://" + bundle.path() + "/www/error.html?error=Failed%20to%20load%20webpage%20with%20error:%20No%20route%20to%20host");

    // Ending the content process is expected to cause exactly one reload.
    size_t reloads = view->reloadCount();
    view->terminateContentProcess();
    EXPECT_EQ(view->reloadCount(), reloads + 1);

    log.clear();
    // A missing title is what makes the foreground check reload. The check logs a header line, the
    // title as (null), an unchecked third line, the reload decision and then "reloading!", and the
    // reload count goes up a second time.
    view->setTitle(std::nullopt);
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillEnterForegroundNotification);
    auto lines = log.lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "AMBWebViewEngine shouldReloadWebView::");
    EXPECT_EQ(lines[1], "AMBWebViewEngine shouldReloadWebView title: (null)");
    EXPECT_EQ(lines[3], "AMBWebViewEngine shouldReloadWebView reload: 1");
    EXPECT_EQ(lines[4], "AMBWebViewEngine reloading!");
    EXPECT_EQ(view->reloadCount(), reloads + 2);
}

TEST_F(WebViewEngineTest, DialogsAndNewWindows)
{
    writeBundle("");
    start();
    auto view = webView();
    // The prompt is shown as a headless alert with OK and Cancel buttons and the default text.
    // Answering index 1 picks Cancel, so the prompt completes once with no text.
    auto prompt = view->runPrompt("Name?", "anon");
    ASSERT_EQ(HeadlessAlerts::pending().size(), 1u);
    EXPECT_EQ(HeadlessAlerts::pending()[0].buttons, (std::vector<std::string> { "OK", "Cancel" }));
    EXPECT_EQ(HeadlessAlerts::pending()[0].textFieldDefault, "anon");
    HeadlessAlerts::answer(1);
    EXPECT_EQ(prompt->answers, 1u);
    EXPECT_FALSE(prompt->text) << "a cancelled prompt gives no value";

    auto confirm = view->runConfirm("Sure?");
    // Index 0 is the first button, which confirms.
    HeadlessAlerts::answer(0);
    EXPECT_EQ(confirm->confirmed, true);

    // When new windows are not allowed, openWindow returns nothing and the popup URL is loaded in
    // the existing view instead.
    NavigationAction popup { URLRequest(*URL::parse("file:///tmp/popup.html")), platform::NavigationTypeLinkActivated, std::nullopt };
    EXPECT_FALSE(view->openWindow(popup)) << "new windows are not allowed by default";
    EXPECT_EQ(view->loads().back().url->absoluteString(), "file:///tmp/popup.html");

    // Once new windows are allowed, the window is tracked by the UI delegate and presented by the
    // controller. When the page closes it, the window leaves the list and the controller presents
    // nothing.
    engine()->uiDelegate()->setAllowNewWindows(true);
    auto window = view->openWindow(popup);
    ASSERT_TRUE(window);
    EXPECT_EQ(engine()->uiDelegate()->windows().size(), 1u);
    EXPECT_EQ(controller->presentedViewController()->view(), window);
    std::static_pointer_cast<platform::headless::HeadlessWebView>(window)->closeByPage();
    EXPECT_TRUE(engine()->uiDelegate()->windows().empty());
    EXPECT_FALSE(controller->presentedViewController());
}

TEST_F(WebViewEngineTest, PreferencesConfigureTheWebView)
{
    // An unknown media type value falls back to All with a warning. OverrideUserAgent wins and
    // AppendUserAgent is not used. DisallowOverscroll turns bouncing off, InspectableWebview false
    // turns inspection off, and the font size is read as a fractional number.
    writeBundle(R"(
        <preference name="MediaTypesRequiringUserActionForPlayback" value="sometimes"/>
        <preference name="OverrideUserAgent" value="Custom/1"/>
        <preference name="AppendUserAgent" value="Ignored/1"/>
        <preference name="DisallowOverscroll" value="true"/>
        <preference name="InspectableWebview" value="false"/>
        <preference name="MinimumFontSize" value="12.5"/>)");
    // The capture starts before start() because the warning is logged while the engine is set up.
    platform::LogCapture log;
    start();
    EXPECT_TRUE(log.contains("Invalid \"MediaTypesRequiringUserActionForPlayback\" was detected. Fallback to default value of \"all\" types."));
    auto config = webView()->configuration();
    EXPECT_EQ(config->mediaTypesRequiringUserActionForPlayback, platform::MediaTypes::All);
    EXPECT_EQ(webView()->customUserAgent(), "Custom/1");
    EXPECT_EQ(config->applicationNameForUserAgent.find("Ignored"), std::string::npos);
    EXPECT_FALSE(webView()->scrollSettings().bounces);
    EXPECT_FALSE(webView()->isInspectable());
    EXPECT_DOUBLE_EQ(config->minimumFontSize, 12.5);
}
