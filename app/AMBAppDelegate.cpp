/*
 * Logs the fixed runtime version before launch, then builds the window and installs the host
 * controller. System requests to open a URL are turned into two notifications on the default
 * center.
 */
#include "AMBAppDelegate.h"

#include "AMBNotifications.h"
#include "AMBViewController.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "WindowSize.h"

std::string AMBAppDelegate::runtimeVersion()
{
    // Always "7.1.1", whatever the bundle being run says.
    return platform::format("%d.%d.%d", 7, 1, 1);
}

bool AMBAppDelegate::willFinishLaunching()
{
    platform::log("Orlam Ambrel iOS platform version " + runtimeVersion() + " is starting.");
    return true;
}

bool AMBAppDelegate::didFinishLaunching()
{
    // A window factory set before launch wins; otherwise a plain window of kPortraitWindowSize is
    // made.
    m_window = m_windowFactory ? m_windowFactory() : std::make_shared<platform::Window>(kPortraitWindowSize);
    // A controller supplied earlier through setViewController is kept, which is how a subclass
    // installs its own.
    if (!m_viewController)
        m_viewController = AMBViewController::create();
    m_window->setRootViewController(m_viewController);
    m_window->makeKeyAndVisible();
    return true;
}

bool AMBAppDelegate::openURL(const std::optional<platform::URL>& url, const platform::OpenURLOptions& options)
{
    if (!url)
        return false;
    platform::Value info { { "url", url->absoluteString() } };
    if (options.sourceApplication)
        info["sourceApplication"] = *options.sourceApplication;
    if (options.annotation)
        info["annotation"] = *options.annotation;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The plain URL notification is posted first, then the dictionary one. Options that the system
    // did not supply are left out of the dictionary rather than set to null.
    center.post(AMBPluginHandleOpenURLNotification, this, *url);
    center.post(AMBPluginHandleOpenURLWithAppSourceAndAnnotationNotification, this, std::move(info));
    return true;
}
