/*
 * Turns the page's alert, confirm and prompt requests into backend alerts whose answers go back
 * through the page's completion callbacks, each titled with the stored title or an empty string.
 * createWebView either declines, loads the request in the opener, or builds a new web view inside
 * a controller that is kept in m_windows and presented. webViewDidClose later finds that
 * controller, dismisses it and drops it.
 */
#include "AMBWebViewUIDelegate.h"

#include <algorithm>

#include "Platform/Backend.h"

using platform::AlertAnswer;
using platform::AlertRequest;

AMBWebViewUIDelegate::AMBWebViewUIDelegate(std::optional<std::string> title)
    : m_title(std::move(title))
{
}

void AMBWebViewUIDelegate::runJavaScriptAlertPanel(platform::WebView&, const std::string& message, std::function<void()> completion)
{
    platform::Backend::current().presentAlert(AlertRequest { m_title.value_or(""), message, { "OK" }, std::nullopt },
        [completion = std::move(completion)](const AlertAnswer&) { completion(); });
}

void AMBWebViewUIDelegate::runJavaScriptConfirmPanel(platform::WebView&, const std::string& message,
    std::function<void(bool)> completion)
{
    // Button 0 is "OK", so only that answer confirms; any other index reports false.
    platform::Backend::current().presentAlert(AlertRequest { m_title.value_or(""), message, { "OK", "Cancel" }, std::nullopt },
        [completion = std::move(completion)](const AlertAnswer& answer) { completion(answer.buttonIndex == 0); });
}

void AMBWebViewUIDelegate::runJavaScriptTextInputPanel(platform::WebView&, const std::string& prompt,
    const std::string& defaultText, std::function<void(std::optional<std::string>)> completion)
{
    platform::Backend::current().presentAlert(AlertRequest { m_title.value_or(""), prompt, { "OK", "Cancel" }, defaultText },
        [completion = std::move(completion)](const AlertAnswer& answer) {
            // Cancel gives the page no value at all, not an empty string.
            completion(answer.buttonIndex == 0 ? std::optional<std::string>(answer.text.value_or("")) : std::nullopt);
        });
}

std::shared_ptr<platform::WebView> AMBWebViewUIDelegate::createWebView(platform::WebView& opener,
    std::shared_ptr<platform::WebViewConfiguration> configuration, const platform::NavigationAction& action,
    const platform::WindowFeatures&)
{
    // A request aimed at the main frame gets no new view.
    if (action.targetFrameIsMainFrame.value_or(false))
        return nullptr;
    // With new windows off, the request is loaded in the opener itself and no view is returned.
    if (!m_allowNewWindows) {
        opener.loadRequest(action.request);
        return nullptr;
    }
    // The new view takes the opener's frame and the given configuration, and reuses the opener's
    // delegates, so its dialogs and navigations go through the same objects.
    auto webView = platform::Backend::current().createWebView(opener.frame(), std::move(configuration));
    webView->setUIDelegate(opener.uiDelegate());
    webView->setNavigationDelegate(opener.navigationDelegate());
    auto window = std::make_shared<platform::ViewController>();
    window->setView(webView);
    // Keeping the controller here holds it alive and lets webViewDidClose find it again.
    m_windows.push_back(window);
    // If the presenter is gone, the window is still made and kept but never shown.
    if (auto presenter = m_presenter.lock())
        presenter->presentViewController(window, true);
    return webView;
}

void AMBWebViewUIDelegate::webViewDidClose(platform::WebView& webView)
{
    // Compares views by address, only for controllers whose view is loaded; a web view not opened
    // here matches nothing and is ignored.
    auto it = std::find_if(m_windows.begin(), m_windows.end(),
        [&](const auto& window) { return window->isViewLoaded() && window->view().get() == &webView; });
    if (it == m_windows.end())
        return;
    (*it)->dismissViewController(true);
    m_windows.erase(it);
}
