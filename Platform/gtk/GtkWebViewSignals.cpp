/*
 * Turns the signals of a WebKitWebView into calls on the navigation and UI delegates of the
 * GtkWebView it shows. Each handler gets the GtkWebView as its signal data and first takes a
 * shared reference to it, so a delegate may drop the view while it runs. Navigation decisions and
 * script dialogs are wrapped in HeldDecision and HeldDialog. A handler given to a delegate shares
 * one of these, so the last copy of it to be destroyed answers WebKit if nobody did. During
 * "create", s_pendingOpener ties the copied configuration to its opener, so openerFor can find the
 * opener while the delegate builds the new view.
 */
#include "Platform/gtk/GtkWebViewSignals.h"

#include "Platform/Log.h"
#include "Platform/MainLoop.h"
#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/GtkWebView.h"

namespace platform::gtk {

namespace {

// Set only for the length of one createWebView call in onCreate and cleared right after it.
// openerFor compares the configuration by address, so only the copy made for that call matches.
struct PendingOpener {
    const WebViewConfiguration* configuration = nullptr;
    WebKitWebView* opener = nullptr;
};

PendingOpener s_pendingOpener;

// WebKit navigation types mapped to the bridge's; OTHER, and any value not listed, become
// NavigationTypeOther.
int navigationTypeOf(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationTypeLinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return NavigationTypeFormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationTypeBackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationTypeReload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationTypeFormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return NavigationTypeOther;
}

// Returns nothing when the request's URI does not parse, even after a second try through
// percentEncodeIllegalURLCharacters. Callers then cancel the navigation (policy) or open no window
// (create). A missing URI is parsed as the empty string.
std::optional<NavigationAction> navigationActionFrom(WebKitNavigationAction* action, bool newWindow)
{
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    auto url = URL::parse(uri ? uri : "");
    if (!url)
        url = URL::parse(percentEncodeIllegalURLCharacters(uri ? uri : ""));
    if (!url)
        return std::nullopt;
    NavigationAction navigation { URLRequest(*url), navigationTypeOf(webkit_navigation_action_get_navigation_type(action)), true };
    if (const char* method = webkit_uri_request_get_http_method(request))
        navigation.request.httpMethod = method;
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
        // Each header is written into the map by name, so a later header with the same name
        // replaces an earlier one.
        soup_message_headers_foreach(headers, [](const char* name, const char* value, gpointer fields) {
            (*static_cast<std::map<std::string, std::string>*>(fields))[name] = value;
        }, &navigation.request.headers);
    }
    // WebKitGTK does not tell which frame a navigation targets: it is taken
    // for the main frame, the document's own.
    navigation.request.mainDocumentURL = *url;
    // New-window actions have no target frame in the current view, so they report none.
    if (newWindow)
        navigation.targetFrameIsMainFrame = std::nullopt;
    return navigation;
}

// Answers a held policy decision exactly once; dropped unanswered, it cancels.
class HeldDecision {
public:
    // Takes its own reference, so the decision outlives the signal emission while a delegate
    // answers later.
    explicit HeldDecision(WebKitPolicyDecision* decision)
        : m_decision(WEBKIT_POLICY_DECISION(g_object_ref(decision)))
    {
    }
    ~HeldDecision()
    {
        // Only a decision never answered reaches this branch, because answer() clears m_decision.
        if (m_decision) {
            log("A navigation decision handler was dropped without an answer; the navigation is cancelled");
            webkit_policy_decision_ignore(m_decision);
            g_object_unref(m_decision);
        }
    }
    HeldDecision(const HeldDecision&) = delete;
    HeldDecision& operator=(const HeldDecision&) = delete;

    void answer(NavigationActionPolicy policy)
    {
        if (!m_decision) {
            log("A navigation decision handler was called more than once; later answers are ignored");
            return;
        }
        // Cleared before WebKit is called, so a second answer, or the destructor, finds nothing
        // left to do.
        auto* decision = std::exchange(m_decision, nullptr);
        if (policy == NavigationActionPolicy::Allow)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
    }

private:
    WebKitPolicyDecision* m_decision;
};

// Answers a held script dialog exactly once; dropped unanswered, it is
// dismissed as a cancel (alert: closed, confirm: false, prompt: no value).
class HeldDialog {
public:
    // Holds a reference until the posted answer closes and releases the dialog.
    explicit HeldDialog(WebKitScriptDialog* dialog)
        : m_dialog(webkit_script_dialog_ref(dialog))
    {
    }
    // Dropped unanswered, the dialog is closed with no value filled in; after any answer this does
    // nothing.
    ~HeldDialog() { answer({}); }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

    void confirm(bool confirmed)
    {
        answer([confirmed](WebKitScriptDialog* dialog) { webkit_script_dialog_confirm_set_confirmed(dialog, confirmed); });
    }
    void prompt(const std::optional<std::string>& text)
    {
        // A prompt answered with no text leaves WebKit's prompt text unset, the same as a cancel.
        answer([text](WebKitScriptDialog* dialog) {
            if (text)
                webkit_script_dialog_prompt_set_text(dialog, text->c_str());
        });
    }
    void close() { answer({}); }

private:
    // WebKit cannot take the answer from inside its own "script-dialog"
    // emission (a delegate may answer at once), so it is always given on a
    // later turn.
    void answer(std::function<void(WebKitScriptDialog*)> fill)
    {
        // Only the first answer is posted; later ones find m_dialog null and return.
        auto* dialog = std::exchange(m_dialog, nullptr);
        if (!dialog)
            return;
        MainLoop::post([dialog, fill = std::move(fill)] {
            if (fill)
                fill(dialog);
            webkit_script_dialog_close(dialog);
            webkit_script_dialog_unref(dialog);
        });
    }

    WebKitScriptDialog* m_dialog;
};

// self is the GtkWebView pointer given as signal data in connect().
GtkWebView& viewOf(gpointer self)
{
    return *static_cast<GtkWebView*>(self);
}

// Keeps the web view alive while a delegate runs: the delegate may drop it.
std::shared_ptr<GtkWebView> protect(gpointer self)
{
    // Relies on the GtkWebView being owned by a shared_ptr, which shared_from_this requires.
    return std::static_pointer_cast<GtkWebView>(viewOf(self).shared_from_this());
}

} // namespace

// Every handler gets a raw pointer to the GtkWebView. disconnect() must therefore run before that
// view is destroyed.
void GtkWebViewSignals::connect(GtkWebView& webView)
{
    WebKitWebView* view = webView.m_webView.get();
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &webView);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &webView);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), &webView);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), &webView);
    g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), &webView);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), &webView);
    g_signal_connect(view, "close", G_CALLBACK(onClose), &webView);
}

void GtkWebViewSignals::disconnect(GtkWebView& webView)
{
    // Removes all seven handlers at once, because each was connected with this same data pointer.
    g_signal_handlers_disconnect_by_data(webView.m_webView.get(), &webView);
}

WebKitWebView* GtkWebViewSignals::openerFor(const WebViewConfiguration& configuration)
{
    return s_pendingOpener.configuration == &configuration ? s_pendingOpener.opener : nullptr;
}

gboolean GtkWebViewSignals::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self)
{
    // Other decision types, such as responses, are left to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* navigationDecision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    auto action = navigationActionFrom(webkit_navigation_policy_decision_get_navigation_action(navigationDecision),
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
    // The action could not be built, so the decision is cancelled here and TRUE tells WebKit it
    // has been handled.
    if (!action) {
        log("A navigation to a URL that cannot be parsed is cancelled");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto webView = protect(self);
    auto delegate = webView->navigationDelegate();
    // With no delegate, returning FALSE lets WebKit apply its own default decision.
    if (!delegate)
        return FALSE;
    // Shared so that every copy of the handler points at one HeldDecision; it answers WebKit once,
    // either when called or when the last copy is dropped.
    auto held = std::make_shared<HeldDecision>(decision);
    guardCallback("decidePolicyForNavigationAction", [&] {
        delegate->decidePolicyForNavigationAction(*webView, *action, [held](NavigationActionPolicy policy) { held->answer(policy); });
    });
    return TRUE;
}

void GtkWebViewSignals::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto webView = protect(self);
    // Cleared at each new load, so a failure only hides the finish of the load it belongs to.
    if (event == WEBKIT_LOAD_STARTED)
        webView->m_loadFailed = false;
    auto delegate = webView->navigationDelegate();
    if (!delegate)
        return;
    guardCallback("load-changed", [&] {
        // For example, a load that fails and then finishes reports only the failure: load-failed
        // sets m_loadFailed, so the following LOAD_FINISHED is skipped. Committed and redirected
        // events are not passed on.
        if (event == WEBKIT_LOAD_STARTED)
            delegate->didStartProvisionalNavigation(*webView);
        else if (event == WEBKIT_LOAD_FINISHED && !webView->m_loadFailed)
            delegate->didFinishNavigation(*webView);
    });
}

gboolean GtkWebViewSignals::onLoadFailed(WebKitWebView*, WebKitLoadEvent event, const char*, GError* error, gpointer self)
{
    // The flag is set even with no delegate, so the finish of this load is skipped in
    // onLoadChanged.
    auto webView = protect(self);
    webView->m_loadFailed = true;
    // The GError's domain name and code are passed on. Without a GError, the failure is
    // "WebKitNetworkError" with code 0.
    Error failure { error ? g_quark_to_string(error->domain) : "WebKitNetworkError", error ? long(error->code) : 0,
        error && error->message ? error->message : "The load failed" };
    if (auto delegate = webView->navigationDelegate()) {
        guardCallback("load-failed", [&] {
            // Before the commit the failure is the provisional navigation's.
            if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED)
                delegate->didFailProvisionalNavigation(*webView, failure);
            else
                delegate->didFailNavigation(*webView, failure);
        });
    }
    // No WebKitGTK error page: the delegate decides what to show.
    return TRUE;
}

void GtkWebViewSignals::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
{
    auto webView = protect(self);
    if (auto delegate = webView->navigationDelegate())
        guardCallback("web-process-terminated", [&] { delegate->webContentProcessDidTerminate(*webView); });
}

gboolean GtkWebViewSignals::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
{
    auto webView = protect(self);
    auto held = std::make_shared<HeldDialog>(dialog);
    // The message is copied before any delegate runs; an empty message stands in for a missing
    // one.
    std::string message = webkit_script_dialog_get_message(dialog) ? webkit_script_dialog_get_message(dialog) : "";
    auto delegate = webView->uiDelegate();
    // With no UI delegate, a default UIDelegate receives the dialog through the same calls.
    UIDelegate fallback;
    UIDelegate& ui = delegate ? *delegate : fallback;
    guardCallback("script-dialog", [&] {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            ui.runJavaScriptAlertPanel(*webView, message, [held] { held->close(); });
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            ui.runJavaScriptConfirmPanel(*webView, message, [held](bool confirmed) { held->confirm(confirmed); });
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
            ui.runJavaScriptTextInputPanel(*webView, message, defaultText ? defaultText : "",
                [held](const std::optional<std::string>& text) { held->prompt(text); });
            break;
        }
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // The delegates have no such panel; leaving the page is allowed.
            held->confirm(true);
            break;
        }
    });
    // TRUE tells WebKit the dialog is handled here and answered later through HeldDialog.
    return TRUE;
}

GtkWidget* GtkWebViewSignals::onCreate(WebKitWebView* opener, WebKitNavigationAction* navigationAction, gpointer self)
{
    auto webView = protect(self);
    auto delegate = webView->uiDelegate();
    auto action = navigationActionFrom(navigationAction, true);
    if (!delegate || !action)
        return nullptr;
    // A fresh copy of the opener's configuration. Its address is what openerFor and the check
    // after the call use to recognise the view made for this request.
    auto configuration = std::make_shared<WebViewConfiguration>(*webView->configuration());
    std::shared_ptr<WebView> created;
    // Set just around the delegate call, so openerFor returns the opener only while createWebView
    // runs; it is cleared even when the delegate returns nothing.
    s_pendingOpener = { configuration.get(), opener };
    guardCallback("createWebView", [&] { created = delegate->createWebView(*webView, configuration, *action, WindowFeatures {}); });
    s_pendingOpener = {};
    if (!created)
        return nullptr;
    auto* gtkView = dynamic_cast<GtkWebView*>(created.get());
    // The view must be a GtkWebView built with this very configuration object, not an equal copy.
    if (!gtkView || gtkView->configuration() != configuration) {
        log("createWebView must return a web view made with the configuration it was given; no window opens");
        return nullptr;
    }
    // Documented as a full reference, but WebKit 2.50 takes none from the
    // handler (an extra one leaks the window); the new GtkWebView holds it.
    return GTK_WIDGET(gtkView->webKitWebView());
}

void GtkWebViewSignals::onClose(WebKitWebView*, gpointer self)
{
    // The view is kept alive through webViewDidClose, in case the delegate releases it there.
    auto webView = protect(self);
    if (auto delegate = webView->uiDelegate())
        guardCallback("close", [&] { delegate->webViewDidClose(*webView); });
}

} // namespace platform::gtk
