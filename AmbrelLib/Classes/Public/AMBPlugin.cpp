#include "AMBPlugin.h"

#include "AMBNotifications.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/ApplicationNotifications.h"

AMBPlugin::AMBPlugin(std::weak_ptr<AMBWebViewEngineProtocol> engine)
    : m_webViewEngine(std::move(engine))
{
    // Notifications are delivered on the main thread and the subscriptions
    // die with the plugin, so the callbacks may hold `this`.
    m_subscriptions.add(platform::ApplicationWillTerminateNotification, nullptr,
        [this](const platform::Notification&) { onAppTerminate(); });
    m_subscriptions.add(platform::ApplicationDidReceiveMemoryWarningNotification, nullptr,
        [this](const platform::Notification&) { onMemoryWarning(); });
    m_subscriptions.add(AMBPluginHandleOpenURLNotification, nullptr,
        [this](const platform::Notification& notification) { handleOpenURL(notification); });
    m_subscriptions.add(AMBPluginHandleOpenURLWithAppSourceAndAnnotationNotification, nullptr,
        [this](const platform::Notification& notification) { handleOpenURLWithApplicationSourceAndAnnotation(notification); });
    // Without a web view yet there is no sender to filter on, and resets from
    // any web view arrive.
    auto view = webView();
    m_subscriptions.add(AMBPluginResetNotification, view.get(), [this](const platform::Notification&) { onReset(); });
}

AMBPlugin::~AMBPlugin() = default;

const AMBActionTable& AMBPlugin::actions() const
{
    static const AMBActionTable none;
    return none;
}

bool AMBPlugin::invokeAction(std::string_view action, const AMBCommandRef& command)
{
    const auto* method = actions().find(action);
    if (!method)
        return false;
    (*method)(*this, command);
    return true;
}

void AMBPlugin::dispose()
{
    m_viewController.reset();
    m_commandDelegate.reset();
}

std::shared_ptr<platform::View> AMBPlugin::webView() const
{
    auto engine = webViewEngine();
    return engine ? engine->engineWebView() : nullptr;
}
