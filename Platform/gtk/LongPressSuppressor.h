#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace platform::gtk {

/// Swallows long presses on a WebKitWebView. A long-press gesture in the
/// capture phase claims the press once it has been held for the minimum
/// duration, so the page's own handlers stop receiving it before WebKit
/// turns it into a long press, and WebKit's context menu stays closed (a
/// right click opens none either) for as long as the suppressor lives.
///
/// GTK measures the duration as a factor of the desktop's long-press time,
/// limited to half to twice that time, so shorter or longer durations are
/// clamped. The press is let go when the pointer moves past GTK's drag
/// threshold. Main thread only.
class LongPressSuppressor {
public:
    /// The controller's name, for finding it among the widget's.
    static constexpr const char* controllerName = "ambrel-long-press-suppression";

    LongPressSuppressor(WebKitWebView* webView, double minimumDuration);
    ~LongPressSuppressor();
    LongPressSuppressor(const LongPressSuppressor&) = delete;
    LongPressSuppressor& operator=(const LongPressSuppressor&) = delete;

    void setMinimumDuration(double seconds);
    /// GTK's delay factor for a duration in seconds on the widget's display.
    static double delayFactorFor(GtkWidget* widget, double seconds);

private:
    static void onPressed(GtkGestureLongPress* gesture, double x, double y, gpointer);
    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer);

    WebKitWebView* m_webView;
    GtkGesture* m_gesture;
    gulong m_contextMenuHandler;
};

} // namespace platform::gtk
