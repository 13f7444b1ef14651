#pragma once

#include <memory>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "Platform/WebView.h"
#include "Platform/gtk/GObjectPtr.h"
#include "Platform/gtk/ViewWidget.h"

namespace platform::gtk {

class GtkProcessPool;
class GtkURLSchemeTask;
class LongPressSuppressor;
class UserContentMirror;

/// A web view over a WebKitWebView (WebKitGTK 6.0). Where WebKitGTK differs:
/// - every navigation action reports its target frame as the main frame and
///   its main document URL as its own URL, because WebKitGTK does not say
///   which frame a navigation targets; new-window actions report none;
/// - the load's cache policy and timeout are not applied;
/// - loadFileURL does not confine the page to the read-access folder;
/// - scroll bounce and deceleration, link previews, AirPlay, incremental
///   rendering and the content mode have no WebKitGTK setting and only keep
///   their values; one "user gesture required" switch covers all media types;
/// - load failures reach the navigation delegate unchanged, cancellations
///   (a load replaced by another or stopped) included, as they do on the
///   phone; WebKitGTK's own error page is not shown.
/// Main thread only.
class GtkWebView final : public WebView, public WidgetBacked {
public:
    static std::shared_ptr<GtkWebView> create(Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
    /// The web view shown by a WebKitWebView, if it is still alive.
    static std::shared_ptr<GtkWebView> fromWebKitWebView(WebKitWebView* webView);
    ~GtkWebView() override;

    GtkWidget* widget() const override { return m_widget.widget(); }
    WebKitWebView* webKitWebView() const { return m_webView.get(); }

    std::shared_ptr<WebViewConfiguration> configuration() const override { return m_configuration; }
    void loadRequest(const URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) override;
    void loadFileURL(const URL& url, const URL& readAccessURL) override;
    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override;
    void reload() override;
    void stopLoading() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    std::optional<URL> url() const override;
    std::optional<std::string> title() const override;
    bool isLoading() const override;

    void setCustomUserAgent(std::optional<std::string> userAgent) override;
    void setInspectable(bool inspectable) override;
    void setAllowsBackForwardNavigationGestures(bool allows) override;
    void setMinimumFontSize(double size) override;
    /// See LongPressSuppressor for how the duration is applied.
    void setLongPressSuppression(std::optional<double> minimumDuration) override;

    void setFrame(Rect frame) override;
    void setHidden(bool hidden) override;
    void setAlpha(double alpha) override;
    void setBackgroundColor(std::optional<Color> color) override;

    /// The web view keeps its scheme tasks alive until they end, as WebKit
    /// keeps their requests, and stops the unfinished ones when it goes away.
    void didStartSchemeTask(const std::shared_ptr<GtkURLSchemeTask>& task);
    void schemeTaskDidEnd(const GtkURLSchemeTask& task);

protected:
    void subviewsDidChange() override;

private:
    friend class GtkWebViewSignals;

    GtkWebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration, std::shared_ptr<GtkProcessPool> pool,
        std::shared_ptr<UserContentMirror> mirror, WebKitWebView* relatedView);
    void applyConfiguration();

    ViewWidget m_widget;
    std::shared_ptr<WebViewConfiguration> m_configuration;
    std::shared_ptr<GtkProcessPool> m_pool;
    std::shared_ptr<UserContentMirror> m_mirror;
    GObjectPtr<WebKitSettings> m_settings;
    GObjectPtr<WebKitWebView> m_webView;
    /// Only while long presses are suppressed; goes before the web view.
    std::unique_ptr<LongPressSuppressor> m_longPressSuppressor;
    /// WebKit's user agent with the configuration's application name.
    std::string m_configuredUserAgent;
    bool m_loadFailed = false;
    std::vector<std::shared_ptr<GtkURLSchemeTask>> m_schemeTasks;
};

} // namespace platform::gtk
