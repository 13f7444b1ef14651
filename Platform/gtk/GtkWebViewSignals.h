#pragma once

#include <webkit/webkit.h>

#include "Platform/WebView.h"

namespace platform::gtk {

class GtkWebView;

/// The WebKitWebView signals of a GtkWebView, turned into calls of its
/// navigation and UI delegates. Decisions and dialogs the delegates answer
/// later keep WebKit waiting until they do; an answer that is never given
/// (the handler dropped uncalled) cancels the navigation or dismisses the
/// dialog, so the page is never left hanging.
class GtkWebViewSignals {
public:
    static void connect(GtkWebView& webView);
    static void disconnect(GtkWebView& webView);

    /// While a page's window is being created for this configuration, the web
    /// view that opens it; null otherwise.
    static WebKitWebView* openerFor(const WebViewConfiguration& configuration);

private:
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error, gpointer self);
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void onClose(WebKitWebView*, gpointer self);
};

} // namespace platform::gtk
