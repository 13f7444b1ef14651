#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/NotificationCenter.h"

namespace platform::gtk {
class GtkWebView;
}

/// What the command line asks to happen after the first page load: a
/// screenshot once the page has settled, and quitting after a delay (which
/// waits for the screenshot). Main thread only.
class FirstLoadActions {
public:
    using WebViewProvider = std::function<std::shared_ptr<platform::gtk::GtkWebView>()>;

    FirstLoadActions(std::optional<std::string> screenshotPath, std::optional<double> quitAfterSeconds,
        WebViewProvider webView, std::function<void()> quit);

private:
    void pageDidLoad();
    void takeScreenshot();
    void quitIfDone();

    std::optional<std::string> m_screenshotPath;
    std::optional<double> m_quitAfterSeconds;
    WebViewProvider m_webView;
    std::function<void()> m_quit;
    bool m_loaded = false;
    bool m_screenshotPending = false;
    bool m_quitDue = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    platform::NotificationSubscriptions m_subscriptions;
};
