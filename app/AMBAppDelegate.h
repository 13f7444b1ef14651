#pragma once

#include <functional>
#include <memory>

#include "Platform/ApplicationDelegate.h"
#include "Platform/Window.h"

class AMBViewController;

/// The application delegate of a hosted web app: makes the window and the
/// host view controller, and turns URLs the system asks the app to open
/// into runtime notifications. Main thread only.
class AMBAppDelegate : public platform::ApplicationDelegate {
public:
    using WindowFactory = std::function<std::shared_ptr<platform::Window>()>;

    /// The runtime version reported at start-up.
    static std::string runtimeVersion();

    bool willFinishLaunching() override;
    bool didFinishLaunching() override;
    /// Posts AMBPluginHandleOpenURLNotification with the URL, then
    /// AMBPluginHandleOpenURLWithAppSourceAndAnnotationNotification with a
    /// platform::Value dictionary: "url" (the URL's text) and, when given,
    /// "sourceApplication" and "annotation". Answers whether there was a URL.
    bool openURL(const std::optional<platform::URL>& url, const platform::OpenURLOptions& options) override;

    std::shared_ptr<platform::Window> window() const { return m_window; }
    std::shared_ptr<AMBViewController> viewController() const { return m_viewController; }
    void setViewController(std::shared_ptr<AMBViewController> controller) { m_viewController = std::move(controller); }

    /// How didFinishLaunching makes the window; a plain (headless) window of
    /// the phone's size unless set.
    void setWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }

private:
    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<AMBViewController> m_viewController;
    WindowFactory m_windowFactory;
};
