#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ApplicationDelegate.h"
#include "Platform/ApplicationState.h"
#include "Platform/gtk/GObjectPtr.h"

namespace platform::gtk {

class GtkWindowHost;

/// The desktop application around the delegate: one GtkApplication per app
/// identifier on the session bus, so a second invocation hands its URL to
/// the running one instead of starting again.
///
/// It turns what the desktop does into application states (ApplicationState):
/// the window losing focus resigns, minimised or hidden goes to the
/// background, shown again comes back and becomes active, focus regained
/// becomes active; SIGINT, SIGTERM and closing the window terminate. The
/// same steps are exported as actions on the session bus, so they can be
/// driven without a window manager:
///   gapplication action <id> resign-active | enter-background | enter-foreground
///     | become-active | pause | resume | memory-warning | terminate
/// ("pause" is resign then background, "resume" foreground then active).
/// Main thread only.
class GtkApplicationShell {
public:
    GtkApplicationShell(const std::string& bundleIdentifier, std::shared_ptr<ApplicationDelegate> delegate);
    ~GtkApplicationShell();
    GtkApplicationShell(const GtkApplicationShell&) = delete;
    GtkApplicationShell& operator=(const GtkApplicationShell&) = delete;

    /// platform::applicationIdentifier of the bundle identifier.
    const std::string& applicationId() const { return m_applicationId; }

    /// Registers on the session bus. The first instance launches the
    /// delegate (willFinishLaunching, didFinishLaunching, then openURL with
    /// `launchURL`) and runs until terminate(), answering the exit status.
    /// When another instance already runs, it is handed `launchURL` (or
    /// brought forward) and 0 is answered at once. Registration failures
    /// are logged and answer 1.
    int run(const std::optional<std::string>& launchURL);

    /// Follows the window's focus and visibility; closing it terminates.
    void attachWindow(GtkWindowHost& window);

    /// Posts the termination notice, once, and ends run().
    void terminate();

    /// Exports one more action, for what a scripted run must drive from
    /// outside. With `takesText` the action needs a string parameter
    /// (`gapplication action <id> NAME "'text'"`) which reaches the handler.
    using ActionHandler = std::function<void(const std::optional<std::string>& parameter)>;
    void addAction(const std::string& name, bool takesText, ActionHandler handler);

    ApplicationState& state() { return m_state; }

private:
    static void onActivate(GApplication*, gpointer self);
    static void onOpen(GApplication*, GFile** files, gint count, const gchar* hint, gpointer self);
    static gboolean onTerminationSignal(gpointer self);
    static void onWindowActive(GObject*, GParamSpec*, gpointer self);
    static void onWindowVisible(GObject*, GParamSpec*, gpointer self);
    static void onWindowRealize(GtkWidget*, gpointer self);
    static void onSurfaceState(GObject*, GParamSpec*, gpointer self);

    void installActions();
    static void onCustomAction(GSimpleAction*, GVariant* parameter, gpointer handler);
    void launch();
    void openURI(const std::string& uri);
    /// Visible, not minimised: the state to be in follows focus.
    void windowDidChange();
    void detachWindow();

    std::string m_applicationId;
    std::shared_ptr<ApplicationDelegate> m_delegate;
    GObjectPtr<GtkApplication> m_application;
    ApplicationState m_state;
    std::optional<std::string> m_launchURL;
    bool m_launched = false;
    bool m_held = false;
    GObjectPtr<GtkWindow> m_window;
    GObjectPtr<GdkSurface> m_surface;
    bool m_windowShown = false;
    std::vector<guint> m_signalSources;
};

} // namespace platform::gtk
