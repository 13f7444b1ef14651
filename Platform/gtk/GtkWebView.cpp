/*
 * Implements WebView on a WebKitWebView. create fills in a missing configuration, picks the
 * process pool, registers the configuration's schemes with it, builds the view and ties the WebKit
 * object back to it by a weak pointer stored as object data, so signal and scheme callbacks find
 * it through fromWebKitWebView. Setting changes are written both to the WebView base and to the
 * view's WebKitSettings, and geometry goes to the ViewWidget hosting the WebKit widget. Scheme
 * tasks are held in m_schemeTasks until they end or the view is destroyed.
 */
#include "Platform/gtk/GtkWebView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Log.h"
#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/GtkProcessPool.h"
#include "Platform/gtk/GtkURLSchemeTask.h"
#include "Platform/gtk/GtkWebViewSignals.h"
#include "Platform/gtk/JSValueConversion.h"
#include "Platform/gtk/LongPressSuppressor.h"
#include "Platform/gtk/UserContentMirror.h"

namespace platform::gtk {

namespace {

const char* const webViewKey = "ambrel-web-view";

std::shared_ptr<GtkProcessPool> poolFor(const WebViewConfiguration& configuration)
{
    // A pool from another backend has no WebKitWebContext, so it is logged and replaced with the
    // shared default pool; a configuration without a pool gets the default silently.
    if (auto pool = std::dynamic_pointer_cast<GtkProcessPool>(configuration.processPool))
        return pool;
    if (configuration.processPool)
        log("The configuration's process pool is not a WebKitGTK one; the default pool is used");
    return GtkProcessPool::defaultPool();
}

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes ownership of the completion allocated in evaluateJavaScript, so it is freed on every
    // path through this callback.
    std::unique_ptr<WebView::EvaluationCompletion> completion(static_cast<WebView::EvaluationCompletion*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    Value answer;
    std::optional<std::string> failure;
    if (!value) {
        // The answer stays an empty Value with failure set, preferring WebKit's own message when
        // there is one.
        failure = error && error->message ? error->message : "The script could not run";
        g_clear_error(&error);
    } else {
        auto converted = valueFromJSCValue(value);
        g_object_unref(value);
        // valueFromJSCValue yields nothing for a type it cannot map, which is reported as a
        // failure rather than as an empty answer.
        if (converted)
            answer = std::move(*converted);
        else
            failure = "JavaScript execution returned a result of an unsupported type";
    }
    // An empty std::function is not called, though its allocation is still freed.
    if (*completion)
        guardCallback("evaluateJavaScript completion", [&] { (*completion)(answer, failure); });
}

} // namespace

std::shared_ptr<GtkWebView> GtkWebView::create(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
{
    // Missing pieces are created and stored in the configuration itself, so the web view and any
    // later reader of the configuration see the same objects.
    if (!configuration)
        configuration = std::make_shared<WebViewConfiguration>();
    if (!configuration->userContentController)
        configuration->userContentController = std::make_shared<UserContentController>();
    auto pool = poolFor(*configuration);
    for (const auto& entry : configuration->urlSchemeHandlers) {
        // Schemes the web view handles itself are skipped, so a configuration's handler for them
        // is never registered with the pool.
        if (WebView::handlesURLScheme(entry.first)) {
            log("The URL scheme \"" + entry.first + "\" is handled by the web view itself; its handler is not used");
            continue;
        }
        std::string scheme = entry.first;
        // Lower-cased before registering, so "MyApp" and "myapp" share one entry in the pool's
        // scheme set; g_ascii_tolower leaves non-ASCII bytes as they are.
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(g_ascii_tolower(c)); });
        pool->registerScheme(scheme);
    }
    auto mirror = UserContentMirror::forController(configuration->userContentController);
    WebKitWebView* opener = GtkWebViewSignals::openerFor(*configuration);
    std::shared_ptr<GtkWebView> webView(new GtkWebView(frame, std::move(configuration), std::move(pool), std::move(mirror), opener));
    // A heap weak pointer deleted along with the object data; being weak, it keeps the WebKit view
    // from holding its own owner alive.
    g_object_set_data_full(G_OBJECT(webView->m_webView.get()), webViewKey, new std::weak_ptr<GtkWebView>(webView),
        [](gpointer data) { delete static_cast<std::weak_ptr<GtkWebView>*>(data); });
    // Signals are connected only after the object data is set, so a signal handler calling
    // fromWebKitWebView finds this view.
    GtkWebViewSignals::connect(*webView);
    return webView;
}

std::shared_ptr<GtkWebView> GtkWebView::fromWebKitWebView(WebKitWebView* webView)
{
    if (!webView)
        return nullptr;
    auto* weak = static_cast<std::weak_ptr<GtkWebView>*>(g_object_get_data(G_OBJECT(webView), webViewKey));
    // Null for a WebKit view made elsewhere or whose GtkWebView is gone, since the destructor
    // clears the data and an expired weak pointer locks to null.
    return weak ? weak->lock() : nullptr;
}

GtkWebView::GtkWebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration, std::shared_ptr<GtkProcessPool> pool,
    std::shared_ptr<UserContentMirror> mirror, WebKitWebView* relatedView)
    : WebView(frame)
    , m_widget(frame)
    , m_configuration(std::move(configuration))
    , m_pool(std::move(pool))
    , m_mirror(std::move(mirror))
    , m_settings(GObjectPtr<WebKitSettings>::adopt(webkit_settings_new()))
{
    // The settings are filled before the WebKitWebView is made, so it starts with them.
    applyConfiguration();
    // Marked before the WebKit view exists, so any later addPathToSandbox on this pool is refused.
    m_pool->willCreateWebView();
    // A window the page opens must share its opener's web process, so it is
    // made as the opener's related view (which brings the context and the
    // network session with it).
    gpointer object = relatedView
        ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView, "user-content-manager", m_mirror->manager(),
            "settings", m_settings.get(), nullptr)
        : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_pool->context(), "network-session", m_pool->networkSession(),
            "user-content-manager", m_mirror->manager(), "settings", m_settings.get(), nullptr);
    m_webView = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(object));
    // The ViewWidget shows the WebKit widget as its content beneath any subviews.
    m_widget.setContent(GTK_WIDGET(m_webView.get()));
}

GtkWebView::~GtkWebView()
{
    // The page is going away with the web view: handlers still answering
    // its requests are told to stop, as the phone's web view tells them.
    auto tasks = std::move(m_schemeTasks);
    for (const auto& task : tasks)
        task->stopForClosingWebView(*this);
    GtkWebViewSignals::disconnect(*this);
    // Clearing the data deletes the stored weak pointer, so callbacks still arriving for the
    // WebKit view find no GtkWebView.
    g_object_set_data(G_OBJECT(m_webView.get()), webViewKey, nullptr);
    m_widget.setContent(nullptr);
}

void GtkWebView::applyConfiguration()
{
    const auto& configuration = *m_configuration;
    WebKitSettings* settings = m_settings.get();
    webkit_settings_set_media_playback_allows_inline(settings, configuration.allowsInlineMediaPlayback);
    webkit_settings_set_media_playback_requires_user_gesture(settings,
        configuration.mediaTypesRequiringUserActionForPlayback != MediaTypes::None);
    // Rounded and floored at zero before the cast to guint, e.g. 11.6 gives 12 and -3 gives 0,
    // since guint cannot hold a negative size.
    webkit_settings_set_minimum_font_size(settings, guint(std::max(0.0, std::round(configuration.minimumFontSize))));
    // WebKit's default agent, followed by a space and the application name when one is set; kept
    // so setCustomUserAgent(nullopt) can return to it.
    m_configuredUserAgent = webkit_settings_get_user_agent(settings);
    if (!configuration.applicationNameForUserAgent.empty())
        m_configuredUserAgent += " " + configuration.applicationNameForUserAgent;
    webkit_settings_set_user_agent(settings, m_configuredUserAgent.c_str());
    // Read from the WebView base getters, which hold the values the base was constructed with.
    webkit_settings_set_enable_developer_extras(settings, isInspectable());
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, allowsBackForwardNavigationGestures());
}

void GtkWebView::loadRequest(const URLRequest& request)
{
    WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.absoluteString().c_str());
    // Each header replaces any value already present under its name rather than adding a second
    // one.
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest))
        for (const auto& [name, value] : request.headers)
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
    webkit_web_view_load_request(m_webView.get(), uriRequest);
    // Releases the reference returned by webkit_uri_request_new.
    g_object_unref(uriRequest);
}

void GtkWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL)
{
    // With no base URL, WebKit is given a null base URI.
    webkit_web_view_load_html(m_webView.get(), html.c_str(), baseURL ? baseURL->absoluteString().c_str() : nullptr);
}

void GtkWebView::loadFileURL(const URL& url, const URL& readAccessURL)
{
    // Both URLs must be file URLs; otherwise nothing loads and the pair is logged.
    if (!url.isFileURL() || !readAccessURL.isFileURL()) {
        log("loadFileURL needs file URLs: " + url.absoluteString() + " with read access to " + readAccessURL.absoluteString());
        return;
    }
    webkit_web_view_load_uri(m_webView.get(), url.absoluteString().c_str());
}

void GtkWebView::evaluateJavaScript(const std::string& script, EvaluationCompletion completion)
{
    // The completion is moved to the heap and passed as user data; onEvaluated takes it back and
    // frees it.
    webkit_web_view_evaluate_javascript(m_webView.get(), script.data(), gssize(script.size()), nullptr, nullptr, nullptr,
        onEvaluated, new EvaluationCompletion(std::move(completion)));
}

void GtkWebView::reload()
{
    webkit_web_view_reload(m_webView.get());
}

void GtkWebView::stopLoading()
{
    webkit_web_view_stop_loading(m_webView.get());
}

bool GtkWebView::canGoBack() const
{
    return webkit_web_view_can_go_back(m_webView.get());
}

bool GtkWebView::canGoForward() const
{
    return webkit_web_view_can_go_forward(m_webView.get());
}

void GtkWebView::goBack()
{
    webkit_web_view_go_back(m_webView.get());
}

void GtkWebView::goForward()
{
    webkit_web_view_go_forward(m_webView.get());
}

std::optional<URL> GtkWebView::url() const
{
    const char* uri = webkit_web_view_get_uri(m_webView.get());
    // An empty URI, as before the first load, counts as no URL.
    if (!uri || !*uri)
        return std::nullopt;
    return URL::parse(uri);
}

std::optional<std::string> GtkWebView::title() const
{
    const char* title = webkit_web_view_get_title(m_webView.get());
    if (!title)
        return std::nullopt;
    return std::string(title);
}

bool GtkWebView::isLoading() const
{
    return webkit_web_view_is_loading(m_webView.get());
}

void GtkWebView::setCustomUserAgent(std::optional<std::string> userAgent)
{
    WebView::setCustomUserAgent(userAgent);
    // Clearing the custom agent restores the agent built in applyConfiguration, not WebKit's bare
    // default.
    webkit_settings_set_user_agent(m_settings.get(), userAgent ? userAgent->c_str() : m_configuredUserAgent.c_str());
}

void GtkWebView::setInspectable(bool inspectable)
{
    WebView::setInspectable(inspectable);
    webkit_settings_set_enable_developer_extras(m_settings.get(), inspectable);
}

void GtkWebView::setAllowsBackForwardNavigationGestures(bool allows)
{
    WebView::setAllowsBackForwardNavigationGestures(allows);
    webkit_settings_set_enable_back_forward_navigation_gestures(m_settings.get(), allows);
}

void GtkWebView::setMinimumFontSize(double size)
{
    WebView::setMinimumFontSize(size);
    webkit_settings_set_minimum_font_size(m_settings.get(), guint(std::max(0.0, std::round(size))));
}

void GtkWebView::setLongPressSuppression(std::optional<double> minimumDuration)
{
    WebView::setLongPressSuppression(minimumDuration);
    // nullopt removes the suppressor; a new duration updates an existing one rather than making
    // another.
    if (!minimumDuration)
        m_longPressSuppressor.reset();
    else if (m_longPressSuppressor)
        m_longPressSuppressor->setMinimumDuration(*minimumDuration);
    else
        m_longPressSuppressor = std::make_unique<LongPressSuppressor>(m_webView.get(), *minimumDuration);
}

void GtkWebView::setFrame(Rect frame)
{
    m_widget.setFrame(frame);
    WebView::setFrame(frame);
}

void GtkWebView::setHidden(bool hidden)
{
    WebView::setHidden(hidden);
    m_widget.setHidden(hidden);
}

void GtkWebView::setAlpha(double alpha)
{
    WebView::setAlpha(alpha);
    m_widget.setAlpha(alpha);
}

void GtkWebView::setBackgroundColor(std::optional<Color> color)
{
    WebView::setBackgroundColor(color);
    m_widget.setBackgroundColor(color);
    // The page's own background is drawn over this colour where the page
    // leaves it transparent; without a colour, WebKit's white comes back.
    Color shown = color.value_or(Color::white());
    GdkRGBA rgba { float(shown.red), float(shown.green), float(shown.blue), float(shown.alpha) };
    webkit_web_view_set_background_color(m_webView.get(), &rgba);
}

void GtkWebView::subviewsDidChange()
{
    m_widget.setSubviews(subviews());
}

void GtkWebView::didStartSchemeTask(const std::shared_ptr<GtkURLSchemeTask>& task)
{
    // The shared_ptr keeps the task alive while its handler works; the entry goes when the task
    // ends or the view is destroyed.
    m_schemeTasks.push_back(task);
}

void GtkWebView::schemeTaskDidEnd(const GtkURLSchemeTask& task)
{
    // Matched by address, since the caller passes a reference; a task no longer listed, e.g. after
    // the destructor moved the list out, changes nothing.
    std::erase_if(m_schemeTasks, [&](const auto& held) { return held.get() == &task; });
}

} // namespace platform::gtk
