#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AMBPlugin.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/WebView.h"

class AMBSettings;
class AMBURLSchemeHandler;
class AMBViewController;
class AMBWebViewUIDelegate;

namespace platform {
class LoopbackFileServer;
}

/// The built-in engine: owns the web view that shows the web application,
/// configures it from the preferences, hands bridge messages to the command
/// queue, decides navigations with the plugins and relays page events.
class AMBWebViewEngine : public AMBPlugin,
                         public AMBWebViewEngineProtocol,
                         public platform::ScriptMessageHandler,
                         public platform::NavigationDelegate {
public:
    /// The real web view is made in pluginInitialize; until then the engine
    /// shows a placeholder of the frame.
    explicit AMBWebViewEngine(const platform::Rect& frame, std::shared_ptr<platform::WebViewConfiguration> configuration = nullptr);
    ~AMBWebViewEngine() override;

    /// Creates an engine that is its own plugin engine, as the registry makes it.
    static std::shared_ptr<AMBWebViewEngine> create(const platform::Rect& frame,
        std::shared_ptr<platform::WebViewConfiguration> configuration = nullptr);

    std::string className() const override { return "AMBWebViewEngine"; }
    const AMBActionTable& actions() const override;
    void pluginInitialize() override;
    /// Also stops serving the web folder to the media player.
    void dispose() override;

    // The engine interface.
    std::shared_ptr<platform::View> engineWebView() const override { return m_engineWebView; }
    void loadRequest(const platform::URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<platform::URL>& baseURL) override;
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    std::optional<platform::URL> URL() const override;
    bool canLoadRequest(const platform::URLRequest& request) const override;
    void updateWithInfo(const std::map<std::string, std::any>& info) override;

    std::shared_ptr<platform::WebViewConfiguration> createConfigurationFromSettings(const AMBSettings* settings);
    void updateSettings(const AMBSettings& settings);
    bool shouldReloadWebView();
    static bool shouldReloadWebView(const std::optional<platform::URL>& location, const std::optional<std::string>& title);
    static bool defaultResourcePolicyForURL(const platform::URL& url) { return url.isFileURL(); }
    /// True for URLs of the scheme the engine serves the web folder from.
    bool isAppSchemeURL(const platform::URL& url) const;

    /// The real web view, once made.
    std::shared_ptr<platform::WebView> platformWebView() const;
    bool isFileScheme() const { return m_ambIsFileScheme; }
    const std::optional<std::string>& assetsURL() const { return m_assetsURL; }
    std::shared_ptr<AMBWebViewUIDelegate> uiDelegate() const { return m_uiDelegate; }
    std::shared_ptr<AMBURLSchemeHandler> schemeHandler() const { return m_schemeHandler; }
    /// Where the media player reads the web folder ("http://127.0.0.1:PORT/<random>/"),
    /// while the engine serves it there.
    std::optional<std::string> mediaURL() const;

    // The page's action.
    void allowsBackForwardNavigationGestures(const AMBCommandRef& command);

    // Web view callbacks.
    void didReceiveScriptMessage(platform::UserContentController& controller, const platform::ScriptMessage& message) override;
    void decidePolicyForNavigationAction(platform::WebView& webView, const platform::NavigationAction& action,
        DecisionHandler decisionHandler) override;
    void didStartProvisionalNavigation(platform::WebView& webView) override;
    void didFinishNavigation(platform::WebView& webView) override;
    void didFailProvisionalNavigation(platform::WebView& webView, const platform::Error& error) override;
    void didFailNavigation(platform::WebView& webView, const platform::Error& error) override;
    void webContentProcessDidTerminate(platform::WebView& webView) override;

    void onAppWillEnterForeground();

private:
    /// Serves the web folder on a loopback route and answers the user
    /// script that tells the page runtime where; nothing without a folder.
    std::optional<std::string> startMediaRoute(const AMBViewController& controller);

    bool m_ambIsFileScheme = true;
    std::shared_ptr<platform::View> m_engineWebView;
    std::shared_ptr<AMBWebViewUIDelegate> m_uiDelegate;
    std::shared_ptr<AMBURLSchemeHandler> m_schemeHandler;
    std::optional<std::string> m_assetsURL;
    std::unique_ptr<platform::LoopbackFileServer> m_mediaServer;
    std::shared_ptr<platform::WebViewConfiguration> m_configuration;
    platform::NotificationSubscriptions m_engineSubscriptions;
};

/// Registers the built-in engine class with the registry.
void AMBRegisterWebViewEngine(class AMBPluginRegistry& registry);
