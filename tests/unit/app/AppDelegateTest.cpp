/*
 * Tests the app delegate: the notifications openURL posts, the start-up log line, and how
 * didFinishLaunching builds the window and controller on a real bundle written by HostFixture.
 * OpenedURLs subscribes to both opened-URL notifications for its lifetime and records each post as
 * text. A case can then compare the posts and their order with one list.
 */
#include <gtest/gtest.h>

#include "AMBNotifications.h"
#include "AppDelegate.h"
#include "MainViewController.h"
#include "Platform/Log.h"
#include "support/HostFixture.h"

using platform::URL;
using platform::Value;

namespace {

/// The two opened-URL notifications, in the order they were posted.
struct OpenedURLs {
    OpenedURLs()
    {
        // Each post is stored with a prefix naming its notification: "url:" with the URL's
        // absolute string, or "info:" with the dictionary's JSON.
        subscriptions.add(AMBPluginHandleOpenURLNotification, nullptr, [this](const platform::Notification& n) {
            posts.push_back("url:" + std::any_cast<URL>(n.object).absoluteString());
        });
        subscriptions.add(AMBPluginHandleOpenURLWithAppSourceAndAnnotationNotification, nullptr, [this](const platform::Notification& n) {
            posts.push_back("info:" + std::any_cast<Value>(n.object).dump());
        });
    }
    std::vector<std::string> posts;
    // Declared after posts, so it is destroyed first and the subscriptions end before the vector
    // they append to is gone.
    platform::NotificationSubscriptions subscriptions;
};

} // namespace

TEST(AMBAppDelegate, OpenURLPostsTheURLThenTheDictionary)
{
    // With no URL, openURL answers false and posts nothing, even when options are given. Otherwise
    // it posts the URL and then a dictionary holding the url plus only the source application and
    // annotation that are present.
    struct Case {
        std::optional<std::string> url;
        platform::OpenURLOptions options;
        bool answer;
        std::vector<std::string> posts;
    } cases[] = {
        { std::nullopt, { "org.example.other", Value(1) }, false, {} },
        { "myapp://path?q=1", {}, true, { "url:myapp://path?q=1", R"(info:{"url":"myapp://path?q=1"})" } },
        { "myapp://x", { "org.example.other", std::nullopt }, true,
            { "url:myapp://x", R"(info:{"sourceApplication":"org.example.other","url":"myapp://x"})" } },
        { "myapp://x", { std::nullopt, Value { { "k", "v" } } }, true,
            { "url:myapp://x", R"(info:{"annotation":{"k":"v"},"url":"myapp://x"})" } },
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case keeps one case's posts out of the next.
        OpenedURLs opened;
        AMBAppDelegate delegate;
        EXPECT_EQ(delegate.openURL(c.url ? URL::parse(*c.url) : std::nullopt, c.options), c.answer);
        EXPECT_EQ(opened.posts, c.posts) << c.url.value_or("(none)");
    }
}

TEST(AMBAppDelegate, WillFinishLaunchingReportsTheRuntimeVersion)
{
    // The capture collects log lines while it lives; launching must log exactly the one line
    // expected.
    platform::LogCapture log;
    AMBAppDelegate delegate;
    EXPECT_TRUE(delegate.willFinishLaunching());
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "Orlam Ambrel iOS platform version 7.1.1 is starting." }));
}

class AppLaunchTest : public HostFixture { };

// A plain AMBAppDelegate's controller starts with its launch view at alpha 0. AppDelegate creates
// a MainViewController whose launch view starts at alpha 1. In both cases the window is visible,
// holds the controller, has loaded its view and sizes the root view and the web view to itself.
TEST_F(AppLaunchTest, OnlyTheAppsControllerShowsTheLaunchViewFromTheStart)
{
    // An empty configuration and the default start page are enough to launch.
    writeBundle("");
    struct Case {
        std::shared_ptr<AMBAppDelegate> delegate;
        bool isMainViewController;
        double launchAlpha;
    } cases[] = {
        { std::make_shared<AMBAppDelegate>(), false, 0 },
        { std::make_shared<AppDelegate>(), true, 1 },
    };
    for (auto& c : cases) {
        ASSERT_TRUE(c.delegate->didFinishLaunching());
        auto window = c.delegate->window();
        auto controller = c.delegate->viewController();
        ASSERT_TRUE(window && controller);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->rootViewController(), controller);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<MainViewController>(controller)), c.isMainViewController);
        ASSERT_TRUE(controller->isViewLoaded()) << "the window loads its root view";
        EXPECT_EQ(controller->view()->frame().size(), window->size());
        EXPECT_EQ(controller->launchView()->alpha(), c.launchAlpha);
        ASSERT_TRUE(controller->webView());
        EXPECT_EQ(controller->webView()->frame().size(), window->size()) << "the web view follows the window";
    }
}

TEST_F(AppLaunchTest, ASetControllerAndWindowFactoryAreUsed)
{
    writeBundle("");
    // The hook runs on the controller that AppDelegate creates, and the factory's 844×390 window
    // sets the view's size.
    AppDelegate delegate([](MainViewController& controller) { controller.setTemporaryDirectory("/tmp/app-tmp"); });
    delegate.setWindowFactory([] { return std::make_shared<platform::Window>(platform::Size { 844, 390 }); });
    ASSERT_TRUE(delegate.didFinishLaunching());
    EXPECT_EQ(delegate.viewController()->temporaryDirectory(), "/tmp/app-tmp");
    EXPECT_EQ(delegate.viewController()->view()->frame().size(), (platform::Size { 844, 390 }));

    // A controller set before launching is kept rather than replaced.
    AMBAppDelegate plain;
    auto preset = AMBViewController::create();
    plain.setViewController(preset);
    plain.didFinishLaunching();
    EXPECT_EQ(plain.viewController(), preset);
}
