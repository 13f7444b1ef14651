/*
 * Tests the view controller's start-up and lifecycle in a headless host. It covers engine choice
 * and fallback, start-page resolution, memory warnings, orientation masks from Info.plist, and app
 * notifications forwarded to the page. It also covers the launch view's fade and image, and the
 * clearing of the temporary folder on termination. Most tests write a bundle, call start(), and
 * inspect the headless web view's recorded loads and evaluated scripts. Table tests reset the
 * controller or build a fresh one for each row, so each row reads its own configuration.
 */
#include <gtest/gtest.h>

#include "AMBCommandDelegate.h"
#include "AMBConfigurationError.h"
#include "AMBNotifications.h"
#include "AMBPlugin.h"
#include "AMBPluginRegistry.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/ApplicationNotifications.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/headless/HeadlessImageView.h"
#include "support/HostFixture.h"
#include "support/TestPlugins.h"

using platform::URL;
using Load = platform::headless::HeadlessWebView::Load;

namespace {

/// An engine that refuses every request, to test the fallback to the default engine.
class RefusingEngine : public AMBWebViewEngineProtocol {
public:
    // Returns the same plain View every time; only canLoadRequest matters to the tests.
    std::shared_ptr<platform::View> engineWebView() const override { return m_view; }
    void evaluateJavaScript(const std::string&, EvaluationCompletion) override { }
    // Refusing every request makes the controller fall back to the default engine.
    bool canLoadRequest(const platform::URLRequest&) const override { return false; }

private:
    std::shared_ptr<platform::View> m_view = std::make_shared<platform::View>();
};

std::string lastLoadURL(const platform::headless::HeadlessWebView& view)
{
    // Uses the last recorded load; HTML-string loads carry no URL and give "".
    const auto& load = view.loads().back();
    return load.url ? load.url->absoluteString() : std::string();
}

} // namespace

class ViewControllerTest : public HostFixture { };

TEST_F(ViewControllerTest, StartsTheDefaultEngineAndLoadsTheStartPageFromFiles)
{
    writeBundle(R"(<feature name="Echo"><param name="ios-package" value="EchoPlugin" onload="true"/></feature>)");
    registerTestPlugins();
    platform::LogCapture log;
    start();

    ASSERT_TRUE(engine());
    ASSERT_TRUE(webView());
    EXPECT_EQ(controller->pluginObjects().count("AMBWebViewEngine"), 1u);
    EXPECT_EQ(controller->pluginObjects().count("EchoPlugin"), 1u) << "start-up plugins are created at once";
    // A single timer line covers all start-up plugins together.
    EXPECT_EQ(log.count("[AMBTimer][TotalPluginStartup] "), 1u);
    // The web view stays hidden until the first page load finishes.
    EXPECT_TRUE(webView()->isHidden());
    EXPECT_EQ(controller->view()->subviews().front(), controller->webView()) << "the web view is behind the launch view";
    EXPECT_EQ(controller->view()->subviews().back(), controller->launchView());

    const auto& load = webView()->loads().back();
    EXPECT_EQ(load.kind, Load::Kind::FileURL);
    // The start page loads as a file URL, with read access granted to the whole www folder.
    EXPECT_EQ(load.url->path(), bundle.path() + "/www/index.html");
    EXPECT_EQ(load.readAccessURL->path(), bundle.path() + "/www/");
}

TEST_F(ViewControllerTest, StartPageRules)
{
    // A relative src keeps its query and fragment, and an absolute URL is loaded unchanged. A
    // missing page without ErrorUrl gives the inline error HTML, and with ErrorUrl the message is
    // percent-encoded into that page's error query.
    struct Case {
        std::string content;
        std::string expectedURL; // "" means: the inline error page
    } cases[] = {
        { R"(<content src="index.html?a=1#top"/>)", "file://" + bundle.path() + "/www/index.html?a=1#top" },
        { R"(<content src="https://example.com/start"/>)", "https://example.com/start" },
        { R"(<content src="missing.html"/>)", "" },
        { R"(<content src="missing.html"/><preference name="ErrorUrl" value="error.html"/>)",
            "file://" + bundle.path() + "/www/error.html?error=ERROR:%20Start%20Page%20at%20'www/missing.html'%20was%20not%20found." },
    };
    // The error page the fourth row points at.
    bundle.write("www/error.html", "error");
    for (const auto& c : cases) {
        writeBundle(c.content);
        platform::LogCapture log;
        start();
        if (c.expectedURL.empty()) {
            EXPECT_EQ(webView()->loads().back().kind, Load::Kind::HTMLString);
            EXPECT_EQ(webView()->loads().back().html, "<html><body> ERROR: Start Page at 'www/missing.html' was not found. </body></html>");
        } else {
            EXPECT_EQ(lastLoadURL(*webView()), c.expectedURL) << c.content;
        }
        controller.reset();
    }
}

TEST_F(ViewControllerTest, RefusedPreferredEngineFallsBackButKeepsThePreferredName)
{
    // The factory ignores the frame and configuration and returns an engine that refuses every
    // request.
    AMBPluginRegistry::shared().registerEngineClass("RefusingEngine",
        [](const platform::Rect&, std::shared_ptr<platform::WebViewConfiguration>) { return std::make_shared<RefusingEngine>(); });
    writeBundle(R"(<preference name="AmbrelWebViewEngine" value="RefusingEngine"/>)");
    start();
    EXPECT_TRUE(engine()) << "the default engine took over";
    // The plugin object keeps the preferred engine's name even though the default engine runs.
    EXPECT_EQ(controller->pluginObjects().count("RefusingEngine"), 1u);
    EXPECT_EQ(controller->pluginObjects().count("AMBWebViewEngine"), 0u);

    writeBundle(R"(<preference name="AmbrelDefaultWebViewEngine" value="NoSuchEngine"/>)");
    // An unknown default engine surfaces only when view() is first asked for, not in create().
    controller = AMBViewController::create();
    EXPECT_THROW(controller->view(), AMBConfigurationError);
}

TEST_F(ViewControllerTest, MemoryWarningsWaitForPendingOperations)
{
    writeBundle(R"(<feature name="Echo"><param name="ios-package" value="EchoPlugin"/></feature>)");
    registerTestPlugins();
    start();
    auto plugin = controller->getCommandInstance("echo");
    // With a pending operation the purge is postponed on each warning, so two warnings log the
    // message twice.
    plugin->setHasPendingOperation(true);
    platform::LogCapture log;
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationDidReceiveMemoryWarningNotification);
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationDidReceiveMemoryWarningNotification);
    EXPECT_EQ(log.count("Plugin 'EchoPlugin' has a pending operation, memory purge is delayed for didReceiveMemoryWarning."), 2u);
}

TEST_F(ViewControllerTest, OrientationMasks)
{
    struct Case {
        platform::Value orientations;
        unsigned mask;
    } cases[] = {
        { platform::Value::array({ "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight" }), 24 },
        { platform::Value::array(), 2 },
        { platform::Value(), 2 },
        { platform::Value::array({ "UIInterfaceOrientationPortrait", "Sideways", "UIInterfaceOrientationPortraitUpsideDown" }), 6 },
    };
    for (const auto& c : cases) {
        // For an array, the plist gets a UISupportedInterfaceOrientations array with one string
        // per entry; for a non-array value, it gets the single string "x" instead.
        bundle.write("Info.plist", "<plist><dict><key>UISupportedInterfaceOrientations</key>"
                + std::string(c.orientations.is_array() ? "<array>" : "<string>x</string>") + [&] {
                      std::string items;
                      if (c.orientations.is_array())
                          for (const auto& o : c.orientations)
                              items += "<string>" + o.get<std::string>() + "</string>";
                      return items;
                  }() + (c.orientations.is_array() ? "</array>" : "") + "</dict></plist>");
        // Points the main bundle at the folder, so the fresh controller reads this Info.plist.
        platform::Bundle::setMainBundlePath(bundle.path());
        auto fresh = AMBViewController::create();
        // The empty array and the non-array value both give mask 2.
        EXPECT_EQ(fresh->supportedInterfaceOrientations(), c.mask) << c.orientations.dump();
    }
}

TEST_F(ViewControllerTest, LifecycleReachesThePageAndABlankPageIsReloadedFirst)
{
    writeBundle("");
    start();
    auto view = webView();
    view->finishLoad();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::ApplicationWillResignActiveNotification);
    center.post(platform::ApplicationDidEnterBackgroundNotification);
    auto scripts = view->evaluatedScripts();
    ASSERT_EQ(scripts.size(), 2u) << "resign and pause are evaluated at once";
    EXPECT_NE(scripts[0].find("ambrel.fireDocumentEvent('resign');"), std::string::npos);
    EXPECT_NE(scripts[1].find("ambrel.fireDocumentEvent('pause', null, true);"), std::string::npos);

    size_t loadsBefore = view->loads().size();
    // Replacing the page with about:blank is what makes the foreground notification load the start
    // page again.
    view->loadHTMLString("", URL::parse("about:blank"));
    loadsBefore = view->loads().size();
    center.post(platform::ApplicationWillEnterForegroundNotification);
    EXPECT_EQ(view->loads().size(), loadsBefore + 1) << "the start page is loaded again before resume";
    center.post(platform::ApplicationDidBecomeActiveNotification);
    // Resume and active arrive later on the main loop, so the test waits until four scripts exist.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return view->evaluatedScripts().size() == 4; }, std::chrono::seconds(5)));
    EXPECT_NE(view->evaluatedScripts()[2].find("ambrel.fireDocumentEvent('resume');"), std::string::npos);
    EXPECT_NE(view->evaluatedScripts()[3].find("ambrel.fireDocumentEvent('active');"), std::string::npos);
}

TEST_F(ViewControllerTest, FirstPageLoadShowsTheWebViewAndFadesTheLaunchView)
{
    writeBundle(R"(<preference name="FadeSplashScreenDuration" value="100"/>)");
    start();
    // Starts fully opaque, so the wait below measures a whole fade.
    controller->launchView()->setAlpha(1);
    webView()->finishLoad();
    EXPECT_FALSE(webView()->isHidden());
    auto launch = controller->launchView();
    auto started = platform::Clock::nowSeconds();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return launch->alpha() == 0; }, std::chrono::seconds(5)));
    // The preference asks for 100, yet at least 0.2 seconds must pass before the alpha reaches 0.
    EXPECT_GE(platform::Clock::nowSeconds() - started, 0.2) << "fades last at least 250 ms";
    EXPECT_EQ(launch->superview(), controller->view()) << "the launch view stays";
}

TEST_F(ViewControllerTest, TerminationEmptiesOnlyTheAppsTemporaryFolder)
{
    writeBundle("");
    TemporaryFolder tmp;
    tmp.write("a/b.txt", "x");
    tmp.write("c.txt", "y");
    // The callback given to start sets tmp as the controller's temporary directory.
    start([&](AMBViewController& c) { c.setTemporaryDirectory(tmp.path()); });
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillTerminateNotification);
    // Both the nested file and the top file go, but the folder itself stays.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    EXPECT_TRUE(std::filesystem::exists(tmp.path()));
}

TEST_F(ViewControllerTest, TheLaunchViewShowsTheImageInfoPlistNames)
{
    // A name without an extension finds Launch.png, and a name with one is used as given. A
    // missing image logs once and adds no subview. A name leaving the bundle through ".." is
    // refused, although Launch.png exists.
    struct Case {
        const char* name;
        const char* file;
        bool shown;
    } cases[] = {
        { "Launch", "Launch.png", true },
        { "Splash.jpg", "Splash.jpg", true },
        { "Missing", "Other.png", false },
        { "../outside", "Launch.png", false },
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        // A minimal bundle for each row, so each controller reads only this row's Info.plist.
        folder.write("config.xml", "<?xml version='1.0'?><widget></widget>");
        folder.write("www/index.html", "<html></html>");
        folder.write(c.file, "image bytes");
        folder.write("Info.plist", std::string("<plist><dict><key>UILaunchStoryboardName</key><string>") + c.name
                + "</string></dict></plist>");
        platform::Bundle::setMainBundlePath(folder.path());
        platform::LogCapture log;
        auto fresh = AMBViewController::create();
        // Asking for the view builds the launch view and its image.
        fresh->view();

        auto subviews = fresh->launchView()->subviews();
        ASSERT_EQ(subviews.size(), c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            auto image = std::dynamic_pointer_cast<platform::headless::HeadlessImageView>(subviews[0]);
            ASSERT_TRUE(image) << c.name;
            EXPECT_EQ(image->imagePath(), folder.path() + "/" + c.file);
            // The image spans the launch view's full width.
            EXPECT_EQ(image->frame().width, fresh->launchView()->bounds().width);
        } else {
            EXPECT_EQ(log.count("not found in the bundle"), 1u) << c.name;
        }
    }
}
