/*
 * Checks that the web view's long-press suppression puts a single named long-press gesture on the
 * WebKitWebView, turns the requested seconds into GTK's delay factor, and keeps WebKit's context
 * menu closed while it is set. The fixture loads a one-paragraph page first. The helpers read the
 * controllers back out of GTK and emit the context-menu signal by hand, so each check reads the
 * widget's real state rather than the web view's own record.
 */
#include "gtk/GtkTestSupport.h"

#include <gtk/gtk.h>

#include "Platform/gtk/LongPressSuppressor.h"

namespace gtktest {
namespace {

class LongPressSuppressionTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        scheme->resources["/index.html"] = { 200, "text/html", "<!doctype html><p>press me</p>", {} };
        loadAndWait("/index.html");
    }

    /// Our controllers on the WebKitWebView; WebKit's own are not counted.
    std::vector<GtkGestureLongPress*> suppressors() const
    {
        std::vector<GtkGestureLongPress*> found;
        // The list model is owned by the caller, and each item fetched from it is a new reference,
        // so both the controller and the list are unreffed in this loop.
        GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(webView->webKitWebView()));
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* controller = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i));
            // The pointer kept in found is borrowed: the unref below drops only the reference
            // taken by get_item, and the widget still holds the controller.
            if (g_strcmp0(gtk_event_controller_get_name(controller), platform::gtk::LongPressSuppressor::controllerName) == 0)
                found.push_back(GTK_GESTURE_LONG_PRESS(controller));
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        return found;
    }

    /// What WebKit's context-menu signal answers: true keeps the menu closed.
    bool contextMenuIsSuppressed() const
    {
        WebKitContextMenu* menu = webkit_context_menu_new();
        // An empty menu and a document-context hit result are enough for the signal's handlers;
        // handled stays FALSE when no handler claims the signal.
        gpointer hit = g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT, nullptr);
        gboolean handled = FALSE;
        g_signal_emit_by_name(webView->webKitWebView(), "context-menu", menu, hit, &handled);
        g_object_unref(hit);
        g_object_unref(menu);
        return handled;
    }

    static double longPressSeconds()
    {
        int milliseconds = 0;
        g_object_get(gtk_settings_get_default(), "gtk-long-press-time", &milliseconds, nullptr);
        // GTK keeps the long-press time in milliseconds, so 500 would give 0.5 seconds.
        return milliseconds / 1000.0;
    }
};

TEST_F(LongPressSuppressionTest, InstallsOneCapturingLongPressWithTheDurationAndClosesTheContextMenu)
{
    EXPECT_TRUE(suppressors().empty());
    EXPECT_FALSE(contextMenuIsSuppressed());

    const double base = longPressSeconds();
    ASSERT_GT(base, 0);
    struct Case {
        double seconds;
        double factor;
    };
    // GTK takes factors from 0.5 to 2 of its long-press time only.
    const Case cases[] = { { 0.9 * base, 0.9 }, { 0.1 * base, 0.5 }, { 1.5 * base, 1.5 }, { 3 * base, 2.0 } };
    for (const auto& c : cases) {
        webView->setLongPressSuppression(c.seconds);
        auto found = suppressors();
        // Setting a new duration replaces the gesture rather than adding a second one, so every
        // pass finds exactly one.
        ASSERT_EQ(found.size(), 1u) << c.seconds;
        EXPECT_EQ(gtk_event_controller_get_propagation_phase(GTK_EVENT_CONTROLLER(found[0])), GTK_PHASE_CAPTURE);
        EXPECT_NEAR(gtk_gesture_long_press_get_delay_factor(found[0]), c.factor, 1e-9) << c.seconds;
        EXPECT_TRUE(contextMenuIsSuppressed()) << c.seconds;
        EXPECT_EQ(webView->longPressSuppression(), c.seconds);
    }

    // Clearing removes the gesture and lets the context menu open again.
    webView->setLongPressSuppression(std::nullopt);
    EXPECT_TRUE(suppressors().empty());
    EXPECT_FALSE(contextMenuIsSuppressed());
}

TEST_F(LongPressSuppressionTest, ThePageStillRunsAndTheWebViewGoesAwayCleanlyWhileSuppressing)
{
    webView->setLongPressSuppression(0.45);
    EXPECT_EQ(evaluate("document.querySelector('p').textContent").value, Value("press me"));
    webView->removeFromSuperview();
    // Detaching and then dropping the last reference destroys the web view with the gesture still
    // installed; the test passes if that teardown completes.
    webView.reset();
}

} // namespace
} // namespace gtktest
