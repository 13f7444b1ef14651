#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/URLRequest.h"
#include "Platform/URLSchemeHandler.h"
#include "Platform/Value.h"
#include "Platform/View.h"

namespace platform {

class WebView;
class UserContentController;

/// Web views created with one pool share their web content processes.
class ProcessPool {
public:
    virtual ~ProcessPool() = default;
};

struct UserScript {
    enum class InjectionTime { AtDocumentStart, AtDocumentEnd };
    std::string source;
    InjectionTime injectionTime = InjectionTime::AtDocumentStart;
    bool forMainFrameOnly = true;
};

/// A message the page posted with window.webkit.messageHandlers.<name>.postMessage(body).
struct ScriptMessage {
    std::string name;
    Value body;
};

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(UserContentController& controller, const ScriptMessage& message) = 0;
};

/// The user scripts and script message handlers of the web views of one
/// configuration. Handlers are held strongly.
class UserContentController {
public:
    /// A backend that mirrors the controller onto its engine (the GTK one:
    /// a WebKitUserContentManager) is told after every change, so scripts and
    /// handlers added after a web view exists still reach it. Held weakly.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void userContentDidChange(UserContentController& controller) = 0;
    };

    virtual ~UserContentController() = default;
    virtual void addUserScript(const UserScript& script)
    {
        m_userScripts.push_back(script);
        notifyObservers();
    }
    virtual void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler, const std::string& name)
    {
        m_handlers[name] = std::move(handler);
        notifyObservers();
    }
    virtual void removeScriptMessageHandler(const std::string& name)
    {
        m_handlers.erase(name);
        notifyObservers();
    }

    const std::vector<UserScript>& userScripts() const { return m_userScripts; }
    const std::map<std::string, std::shared_ptr<ScriptMessageHandler>>& scriptMessageHandlers() const { return m_handlers; }

    void addObserver(const std::shared_ptr<Observer>& observer)
    {
        std::erase_if(m_observers, [](const auto& weakObserver) { return weakObserver.expired(); });
        m_observers.push_back(observer);
    }

private:
    void notifyObservers()
    {
        auto observers = m_observers;
        for (const auto& weakObserver : observers)
            if (auto observer = weakObserver.lock())
                observer->userContentDidChange(*this);
    }

    std::vector<UserScript> m_userScripts;
    std::map<std::string, std::shared_ptr<ScriptMessageHandler>> m_handlers;
    std::vector<std::weak_ptr<Observer>> m_observers;
};

enum class MediaTypes { None, Audio, Video, All };
enum class ContentMode { Recommended, Mobile, Desktop };

/// Everything fixed when a web view is created. Settings a desktop web view
/// has no use for (AirPlay, app-bound domains, content mode) are kept so
/// that callers read back what they set; the WebKitGTK backend ignores them.
struct WebViewConfiguration {
    std::shared_ptr<ProcessPool> processPool;
    std::shared_ptr<UserContentController> userContentController = std::make_shared<UserContentController>();
    std::map<std::string, std::shared_ptr<URLSchemeHandler>> urlSchemeHandlers;

    bool allowsInlineMediaPlayback = false;
    MediaTypes mediaTypesRequiringUserActionForPlayback = MediaTypes::All;
    bool suppressesIncrementalRendering = false;
    bool allowsAirPlayForMediaPlayback = true;
    bool limitsNavigationsToAppBoundDomains = false;
    ContentMode preferredContentMode = ContentMode::Recommended;
    std::string applicationNameForUserAgent;
    double minimumFontSize = 0;

    void setURLSchemeHandler(std::shared_ptr<URLSchemeHandler> handler, const std::string& scheme)
    {
        urlSchemeHandlers[scheme] = std::move(handler);
    }
};

/// Navigation types, numbered as engines report them.
enum NavigationType : int {
    NavigationTypeLinkActivated = 0,
    NavigationTypeFormSubmitted = 1,
    NavigationTypeBackForward = 2,
    NavigationTypeReload = 3,
    NavigationTypeFormResubmitted = 4,
    NavigationTypeOther = -1,
};

struct NavigationAction {
    URLRequest request;
    int navigationType = NavigationTypeOther;
    /// False when the target is a child frame; nothing when there is no
    /// target frame at all (a new window was asked for).
    std::optional<bool> targetFrameIsMainFrame = true;
};

enum class NavigationActionPolicy { Cancel, Allow };

/// Told about the main frame's navigations. Every method has a default.
class NavigationDelegate {
public:
    using DecisionHandler = std::function<void(NavigationActionPolicy)>;
    virtual ~NavigationDelegate() = default;
    /// The handler must be called exactly once, now or later.
    virtual void decidePolicyForNavigationAction(WebView&, const NavigationAction&, DecisionHandler decisionHandler)
    {
        decisionHandler(NavigationActionPolicy::Allow);
    }
    virtual void didStartProvisionalNavigation(WebView&) { }
    virtual void didFinishNavigation(WebView&) { }
    virtual void didFailProvisionalNavigation(WebView&, const Error&) { }
    virtual void didFailNavigation(WebView&, const Error&) { }
    virtual void webContentProcessDidTerminate(WebView&) { }
};

struct WindowFeatures {
    std::optional<Rect> frame;
};

/// Script dialogs and windows the page asks for. Without a UI delegate
/// dialogs answer at once (alert: nothing, confirm: false, prompt: no value)
/// and no window opens.
class UIDelegate {
public:
    virtual ~UIDelegate() = default;
    virtual void runJavaScriptAlertPanel(WebView&, const std::string& message, std::function<void()> completion)
    {
        (void)message;
        completion();
    }
    virtual void runJavaScriptConfirmPanel(WebView&, const std::string& message, std::function<void(bool)> completion)
    {
        (void)message;
        completion(false);
    }
    virtual void runJavaScriptTextInputPanel(WebView&, const std::string& prompt, const std::string& defaultText,
        std::function<void(std::optional<std::string>)> completion)
    {
        (void)prompt;
        (void)defaultText;
        completion(std::nullopt);
    }
    /// A web view for a window the page opens, created with the given
    /// configuration, or null to open none.
    virtual std::shared_ptr<WebView> createWebView(WebView&, std::shared_ptr<WebViewConfiguration>, const NavigationAction&,
        const WindowFeatures&)
    {
        return nullptr;
    }
    virtual void webViewDidClose(WebView&) { }
};

/// Scrolling behaviour of a web view's content.
struct ScrollSettings {
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool fastDeceleration = false;
};

/// A web view: shows pages, runs script in them, and asks its delegates.
/// Created by the installed backend (see Backend.h). Delegates are held
/// weakly, as web views hold their delegates. Main thread only.
class WebView : public View {
public:
    using EvaluationCompletion = std::function<void(const Value& result, const std::optional<std::string>& error)>;

    /// Schemes the web view loads by itself; they cannot have scheme handlers.
    static bool handlesURLScheme(const std::string& scheme);

    virtual std::shared_ptr<WebViewConfiguration> configuration() const = 0;

    virtual void loadRequest(const URLRequest& request) = 0;
    virtual void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) = 0;
    /// Loads a file URL, letting the page read files under `readAccessURL`.
    virtual void loadFileURL(const URL& url, const URL& readAccessURL) = 0;
    /// Runs script in the main frame; the completion runs later on the main
    /// thread with the value (JSON null for undefined) or an error text.
    virtual void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    virtual std::optional<URL> url() const = 0;
    /// Nothing until a page has a title.
    virtual std::optional<std::string> title() const = 0;
    virtual bool isLoading() const = 0;

    std::shared_ptr<NavigationDelegate> navigationDelegate() const { return m_navigationDelegate.lock(); }
    virtual void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) { m_navigationDelegate = std::move(delegate); }
    std::shared_ptr<UIDelegate> uiDelegate() const { return m_uiDelegate.lock(); }
    virtual void setUIDelegate(std::weak_ptr<UIDelegate> delegate) { m_uiDelegate = std::move(delegate); }

    const std::optional<std::string>& customUserAgent() const { return m_customUserAgent; }
    virtual void setCustomUserAgent(std::optional<std::string> userAgent) { m_customUserAgent = std::move(userAgent); }
    bool isInspectable() const { return m_inspectable; }
    virtual void setInspectable(bool inspectable) { m_inspectable = inspectable; }
    bool allowsBackForwardNavigationGestures() const { return m_backForwardGestures; }
    virtual void setAllowsBackForwardNavigationGestures(bool allows) { m_backForwardGestures = allows; }
    bool allowsLinkPreview() const { return m_linkPreview; }
    virtual void setAllowsLinkPreview(bool allows) { m_linkPreview = allows; }
    /// Changes the configuration's minimum font size on a live web view.
    virtual void setMinimumFontSize(double size)
    {
        if (auto config = configuration())
            config->minimumFontSize = size;
    }
    /// Presses held at least this many seconds are swallowed (no context
    /// menu, no selection); nothing turns suppression off.
    const std::optional<double>& longPressSuppression() const { return m_longPressSuppression; }
    virtual void setLongPressSuppression(std::optional<double> minimumDuration) { m_longPressSuppression = minimumDuration; }
    const ScrollSettings& scrollSettings() const { return m_scrollSettings; }
    virtual void setScrollSettings(const ScrollSettings& settings) { m_scrollSettings = settings; }

protected:
    using View::View;

private:
    std::weak_ptr<NavigationDelegate> m_navigationDelegate;
    std::weak_ptr<UIDelegate> m_uiDelegate;
    std::optional<std::string> m_customUserAgent;
    bool m_inspectable = false;
    bool m_backForwardGestures = false;
    bool m_linkPreview = true;
    ScrollSettings m_scrollSettings;
    std::optional<double> m_longPressSuppression;
};

} // namespace platform
