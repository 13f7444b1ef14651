/*
 * Checks how plugins are wired into the bridge: lifecycle notifications through the default
 * `NotificationCenter`, registration with the controller, lookup and one-time creation by service
 * name, and the `AMBTimer` helper. `LifecyclePlugin` counts each callback it gets and records what
 * was reachable during `pluginInitialize`, so the tests can check the order of registration steps.
 */
#include <gtest/gtest.h>

#include "AMBNotifications.h"
#include "AMBSettings.h"
#include "AMBTimer.h"
#include "Platform/URL.h"
#include "Platform/ApplicationNotifications.h"
#include "Platform/Log.h"
#include "support/BridgeFixture.h"
#include "support/TestPlugins.h"

namespace {

/// Counts the lifecycle calls it receives.
class LifecyclePlugin : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;
    std::string className() const override { return "LifecyclePlugin"; }
    // Records whether settings and the view controller were already reachable when initialization
    // ran.
    void pluginInitialize() override
    {
        // The command delegate is absent until the plugin is registered, so it is checked before
        // asking for settings.
        auto settings = commandDelegate() ? commandDelegate()->settings() : nullptr;
        settingSeenAtInitialize = settings && settings->ambrelSettingForKey("Flavour");
        initializedWithController = viewController() != nullptr;
    }
    void onReset() override { ++resets; }
    void onAppTerminate() override { ++terminations; }
    void onMemoryWarning() override { ++memoryWarnings; }
    // The notification object must hold a `platform::URL`; `std::any_cast` throws on any other
    // type.
    void handleOpenURL(const platform::Notification& notification) override
    {
        openedURLs.push_back(std::any_cast<platform::URL>(notification.object).absoluteString());
    }

    int resets = 0, terminations = 0, memoryWarnings = 0;
    bool settingSeenAtInitialize = false, initializedWithController = false;
    std::vector<std::string> openedURLs;
};

} // namespace

class PluginTest : public BridgeFixture { };

// Only a reset posted with this engine's own web view is counted; the same notification from
// another view is ignored.
TEST_F(PluginTest, ResetArrivesOnlyFromItsOwnEnginesWebView)
{
    auto plugin = std::make_shared<LifecyclePlugin>(engine);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(AMBPluginResetNotification, engine->engineWebView().get());
    auto otherView = std::make_shared<platform::View>();
    center.post(AMBPluginResetNotification, otherView.get());
    EXPECT_EQ(plugin->resets, 1);
    EXPECT_EQ(plugin->webView(), engine->engineWebView());
}

// `EchoPlugin` has no lifecycle overrides and must take the open-URL notification quietly. Once
// the lifecycle plugin is destroyed, later notifications must not reach its observers.
TEST_F(PluginTest, ApplicationNotificationsReachEveryPluginUntilItIsGone)
{
    auto plugin = std::make_shared<LifecyclePlugin>(engine);
    auto plain = std::make_shared<EchoPlugin>(engine); // no overrides: opened URLs are ignored quietly
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::ApplicationWillTerminateNotification);
    center.post(platform::ApplicationDidReceiveMemoryWarningNotification);
    center.post(AMBPluginHandleOpenURLNotification, nullptr, *platform::URL::parse("myapp://x"));
    EXPECT_EQ(plugin->terminations, 1);
    EXPECT_EQ(plugin->memoryWarnings, 1);
    EXPECT_EQ(plugin->openedURLs, std::vector<std::string> { "myapp://x" });

    plugin.reset();
    center.post(platform::ApplicationWillTerminateNotification); // must not reach the destroyed plugin
}

// Registration must give the plugin its settings and view controller before `pluginInitialize`
// runs. Lookup ignores letter case. `dispose` clears both links.
TEST_F(PluginTest, RegistrationLinksThePluginBeforeItInitialises)
{
    controller->settings()->setAmbrelSetting("vanilla", "flavour");
    auto plugin = std::make_shared<LifecyclePlugin>(engine);
    controller->registerPluginWithPluginName(plugin, "LifeCycle");
    EXPECT_TRUE(plugin->settingSeenAtInitialize);
    EXPECT_TRUE(plugin->initializedWithController);
    EXPECT_EQ(controller->getCommandInstance("LIFECYCLE"), plugin);
    EXPECT_EQ(controller->getCommandInstance("lifecycle"), plugin);

    plugin->dispose();
    EXPECT_FALSE(plugin->viewController());
    EXPECT_FALSE(plugin->commandDelegate());
}

// Any letter case returns the same instance, and `pluginObjects` holds one entry keyed by class
// name. An unmapped name gives nothing and logs nothing. A mapped class that was never registered
// is retried and logged on every call.
TEST_F(PluginTest, PluginsAreCreatedOnceByClassNameAndMissingClassesLogEveryCall)
{
    registerTestPlugins();
    mapService("echo", "EchoPlugin");
    mapService("ghost", "GhostPlugin");
    auto first = controller->getCommandInstance("Echo");
    ASSERT_TRUE(first);
    EXPECT_EQ(controller->getCommandInstance("echo"), first);
    EXPECT_EQ(controller->pluginObjects().count("EchoPlugin"), 1u);
    EXPECT_FALSE(controller->getCommandInstance("unknown"));

    platform::LogCapture log;
    EXPECT_FALSE(controller->getCommandInstance("Ghost"));
    EXPECT_FALSE(controller->getCommandInstance("Ghost"));
    EXPECT_EQ(log.count("AMBPlugin class GhostPlugin (pluginName: Ghost) does not exist."), 2u);
}

// The shared timer outlives each test, so it is cleared first. Names are keyed in lower case: a
// second start in another case is logged and keeps the first start time. `stop` logs the elapsed
// time in `ms` under the original name and removes the entry, so a second stop is logged as
// missing.
TEST(Timer, NamesAreCaseInsensitiveAndMisuseIsLogged)
{
    AMBTimer::clearAll();
    platform::LogCapture log;
    AMBTimer::start("Startup");
    double firstStart = AMBTimer::sharedInstance().items().at("startup").started;
    AMBTimer::start("STARTUP");
    EXPECT_EQ(AMBTimer::sharedInstance().items().at("startup").started, firstStart);
    AMBTimer::stop("startup");
    AMBTimer::stop("startup");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Timer called 'STARTUP' already exists.");
    EXPECT_EQ(lines[1].rfind("[AMBTimer][Startup] ", 0), 0u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), "ms");
    EXPECT_EQ(lines[2], "Timer called 'startup' does not exist.");
    EXPECT_TRUE(AMBTimer::sharedInstance().items().empty());
}
