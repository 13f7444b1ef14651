/*
 * Declares the UI delegate that holds a dialog title, a switch for new windows, a weak link to the
 * controller that presents them and the windows it has opened. The switch starts off, so by
 * default requests for new windows load in the opener.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ViewController.h"
#include "Platform/WebView.h"

/// Shows the page's alert, confirm and prompt dialogs, and opens the windows
/// the page asks for when that is allowed.
class AMBWebViewUIDelegate : public platform::UIDelegate {
public:
    explicit AMBWebViewUIDelegate(std::optional<std::string> title);

    void runJavaScriptAlertPanel(platform::WebView&, const std::string& message, std::function<void()> completion) override;
    void runJavaScriptConfirmPanel(platform::WebView&, const std::string& message, std::function<void(bool)> completion) override;
    void runJavaScriptTextInputPanel(platform::WebView&, const std::string& prompt, const std::string& defaultText,
        std::function<void(std::optional<std::string>)> completion) override;
    std::shared_ptr<platform::WebView> createWebView(platform::WebView& opener,
        std::shared_ptr<platform::WebViewConfiguration> configuration, const platform::NavigationAction& action,
        const platform::WindowFeatures& features) override;
    void webViewDidClose(platform::WebView& webView) override;

    bool allowNewWindows() const { return m_allowNewWindows; }
    void setAllowNewWindows(bool allow) { m_allowNewWindows = allow; }
    const std::optional<std::string>& title() const { return m_title; }
    /// The controller that presents new windows (the host's).
    void setPresenter(std::weak_ptr<platform::ViewController> presenter) { m_presenter = std::move(presenter); }
    const std::vector<std::shared_ptr<platform::ViewController>>& windows() const { return m_windows; }

private:
    // Shown on every dialog; when absent the dialogs get an empty title.
    std::optional<std::string> m_title;
    // While false, createWebView loads the request in the opener instead of opening a window.
    bool m_allowNewWindows = false;
    // Weak, so this delegate never keeps the host's controller alive; once it is gone, new windows
    // are kept but not presented.
    std::weak_ptr<platform::ViewController> m_presenter;
    // Owns the controllers of opened windows; an entry leaves only when webViewDidClose finds and
    // dismisses it.
    std::vector<std::shared_ptr<platform::ViewController>> m_windows;
};
