#include "Platform/gtk/LongPressSuppressor.h"

#include <algorithm>

namespace platform::gtk {

LongPressSuppressor::LongPressSuppressor(WebKitWebView* webView, double minimumDuration)
    : m_webView(webView)
    , m_gesture(gtk_gesture_long_press_new())
{
    auto* controller = GTK_EVENT_CONTROLLER(m_gesture);
    gtk_event_controller_set_name(controller, controllerName);
    // Ahead of WebKit's own controllers, which see events in later phases.
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    g_signal_connect(m_gesture, "pressed", G_CALLBACK(onPressed), nullptr);
    // The widget takes the reference the controller was made with.
    gtk_widget_add_controller(GTK_WIDGET(m_webView), controller);
    m_contextMenuHandler = g_signal_connect(m_webView, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    setMinimumDuration(minimumDuration);
}

LongPressSuppressor::~LongPressSuppressor()
{
    g_signal_handler_disconnect(m_webView, m_contextMenuHandler);
    gtk_widget_remove_controller(GTK_WIDGET(m_webView), GTK_EVENT_CONTROLLER(m_gesture));
}

void LongPressSuppressor::setMinimumDuration(double seconds)
{
    gtk_gesture_long_press_set_delay_factor(GTK_GESTURE_LONG_PRESS(m_gesture), delayFactorFor(GTK_WIDGET(m_webView), seconds));
}

double LongPressSuppressor::delayFactorFor(GtkWidget* widget, double seconds)
{
    int longPressTime = 500;
    g_object_get(gtk_widget_get_settings(widget), "gtk-long-press-time", &longPressTime, nullptr);
    double factor = longPressTime > 0 ? seconds * 1000.0 / longPressTime : 1.0;
    // GTK refuses factors outside this range.
    return std::clamp(factor, 0.5, 2.0);
}

void LongPressSuppressor::onPressed(GtkGestureLongPress* gesture, double, double, gpointer)
{
    // Claiming cancels the sequence for the web view's other gestures and
    // keeps its remaining events from them.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean LongPressSuppressor::onContextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer)
{
    return TRUE;
}

} // namespace platform::gtk
