/*
 * Tests the start-up plugins listed in kStartupPlugins on a running controller: opened URLs handed
 * to the page, logging by level, showing and hiding the launch screen, and long-press suppression
 * chosen from preferences. Calls reach plugins through execute, which posts a script message to
 * the web view as the page would.
 */
#include <gtest/gtest.h>

#include "AMBHandleOpenURL.h"
#include "AMBNotifications.h"
#include "Platform/Log.h"
#include "support/HostFixture.h"

using platform::URL;

namespace {

const char* kStartupPlugins = R"(
    <feature name="HandleOpenUrl"><param name="ios-package" value="AMBHandleOpenURL"/><param name="onload" value="true"/></feature>
    <feature name="LaunchScreen"><param name="ios-package" value="AMBLaunchScreen"/></feature>
    <feature name="Logger"><param name="ios-package" value="AMBLogger"/></feature>
    <feature name="GestureHandler"><param name="ios-package" value="AMBGestureHandler"/><param name="onload" value="true"/></feature>)";

void openURL(const std::string& text)
{
    // Posts the handle-open-URL notification with no sender and the parsed URL as its payload.
    platform::NotificationCenter::defaultCenter().post(AMBPluginHandleOpenURLNotification, nullptr, *URL::parse(text));
}

std::string delivery(const std::string& url)
{
    return "document.addEventListener('deviceready',function(){if (typeof handleOpenURL === 'function') { handleOpenURL(\"" + url + "\");}});";
}

} // namespace

class RuntimePluginsTest : public HostFixture {
protected:
    void execute(const std::string& service, const std::string& action, platform::Value arguments)
    {
        // The message array holds the literal "INVALID", then the service, the action and the
        // arguments, and is posted to the "ambrel" handler.
        webView()->postScriptMessage("ambrel", platform::Value::array({ "INVALID", service, action, std::move(arguments) }));
    }
};

TEST_F(RuntimePluginsTest, OpenedURLsWaitForThePageAndOnlyTheLatestIsKept)
{
    writeBundle(kStartupPlugins);
    start();
    openURL("myapp://first");
    openURL("myapp://second?q=%22x%22");
    // Until the page finishes loading nothing is evaluated, and the second URL replaces the first.
    EXPECT_TRUE(webView()->evaluatedScripts().empty());
    webView()->finishLoad();
    ASSERT_EQ(webView()->evaluatedScripts().size(), 1u);
    EXPECT_EQ(webView()->evaluatedScripts()[0], delivery("myapp://second?q=%22x%22"));

    openURL("myapp://third");
    ASSERT_EQ(webView()->evaluatedScripts().size(), 2u) << "after the first load URLs go through at once";
    EXPECT_EQ(webView()->evaluatedScripts()[1], delivery("myapp://third"));
}

TEST_F(RuntimePluginsTest, LoggerFormatsByLevel)
{
    writeBundle(kStartupPlugins);
    start();
    platform::LogCapture log;
    execute("Logger", "logLevel", platform::Value::array({ "LOG", "plain" }));
    // The lowercase service name reaches the same plugin as "Logger".
    execute("logger", "logLevel", platform::Value::array({ "WARN", "careful" }));
    EXPECT_TRUE(log.contains("plain"));
    // LOG writes the text alone; WARN adds a "WARN: " prefix.
    EXPECT_TRUE(log.contains("WARN: careful"));
}

TEST_F(RuntimePluginsTest, LaunchScreenShowAndHide)
{
    writeBundle(std::string(kStartupPlugins) + R"(<preference name="FadeSplashScreenDuration" value="250"/>)");
    start();
    auto launch = controller->launchView();
    execute("LaunchScreen", "show", platform::Value::array());
    // Each step waits up to five seconds, because the alpha reaches its target only as the main
    // loop runs.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return launch->alpha() == 1; }, std::chrono::seconds(5)));
    execute("LaunchScreen", "hide", platform::Value::array());
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return launch->alpha() == 0; }, std::chrono::seconds(5)));
}

TEST_F(RuntimePluginsTest, LongPressSuppressionFollowsThePreferences)
{
    // Expected values are floats widened to double, so the reported value must equal the float
    // constant exactly; the 3D Touch preference alone gives no suppression.
    struct Case {
        std::string preferences;
        std::optional<double> expected;
    } cases[] = {
        { R"(<preference name="Suppresses3DTouchGesture" value="true"/>)", std::nullopt },
        { R"(<preference name="SuppressesLongPressGesture" value="true"/>)", double(0.45f) },
        { R"(<preference name="SuppressesLongPressGesture" value="true"/><preference name="Suppresses3DTouchGesture" value="true"/>)", double(0.15f) },
    };
    for (const auto& c : cases) {
        writeBundle(std::string(kStartupPlugins) + c.preferences);
        start();
        EXPECT_EQ(webView()->longPressSuppression(), c.expected) << c.preferences;
        // Dropping the controller lets the next start() build a fresh one that reads the new
        // preferences.
        controller.reset();
    }
}
