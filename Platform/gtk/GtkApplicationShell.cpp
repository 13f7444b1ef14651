/*
 * Runs the application as one GtkApplication. run() registers on the session bus and either hands
 * a launch URL to the primary instance or runs the main loop, where activate and open launch the
 * delegate once. Exported actions, Unix signals and the attached window's focus, visibility and
 * surface state all drive ApplicationState through guarded callbacks that take the shell as user
 * data. A hold keeps the loop alive without windows until terminate() releases it and quits.
 */
#include "Platform/gtk/GtkApplicationShell.h"

#include <glib-unix.h>

#include <csignal>

#include "Platform/ApplicationIdentifier.h"
#include "Platform/Log.h"
#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/GtkWindowHost.h"

namespace platform::gtk {

namespace {

// Every callback here is connected with the shell as user data; this casts it back.
GtkApplicationShell& shellOf(gpointer self)
{
    return *static_cast<GtkApplicationShell*>(self);
}

// One GActionEntry callback per step, labelled in logs by the action's name.
template<void (*Step)(GtkApplicationShell&)>
void runAction(GSimpleAction* action, GVariant*, gpointer self)
{
    guardCallback(g_action_get_name(G_ACTION(action)), [&] { Step(shellOf(self)); });
}

void resignActive(GtkApplicationShell& shell) { shell.state().resignActive(); }
void enterBackground(GtkApplicationShell& shell) { shell.state().enterBackground(); }
void enterForeground(GtkApplicationShell& shell) { shell.state().enterForeground(); }
void becomeActive(GtkApplicationShell& shell) { shell.state().becomeActive(); }
void receiveMemoryWarning(GtkApplicationShell& shell) { shell.state().receiveMemoryWarning(); }
void terminate(GtkApplicationShell& shell) { shell.terminate(); }

// Going to the background resigns first and becoming active enters the
// foreground first, so "pause" and "resume" are those two steps.
const GActionEntry kActions[] = {
    { "resign-active", runAction<resignActive>, nullptr, nullptr, nullptr, {} },
    { "enter-background", runAction<enterBackground>, nullptr, nullptr, nullptr, {} },
    { "enter-foreground", runAction<enterForeground>, nullptr, nullptr, nullptr, {} },
    { "become-active", runAction<becomeActive>, nullptr, nullptr, nullptr, {} },
    { "pause", runAction<enterBackground>, nullptr, nullptr, nullptr, {} },
    { "resume", runAction<becomeActive>, nullptr, nullptr, nullptr, {} },
    { "memory-warning", runAction<receiveMemoryWarning>, nullptr, nullptr, nullptr, {} },
    { "terminate", runAction<terminate>, nullptr, nullptr, nullptr, {} },
};

} // namespace

// G_APPLICATION_HANDLES_OPEN lets a URL given to a second invocation arrive at the primary through
// onOpen.
GtkApplicationShell::GtkApplicationShell(const std::string& bundleIdentifier, std::shared_ptr<ApplicationDelegate> delegate)
    : m_applicationId(applicationIdentifier(bundleIdentifier))
    , m_delegate(std::move(delegate))
    , m_application(GObjectPtr<GtkApplication>::adopt(gtk_application_new(m_applicationId.c_str(), G_APPLICATION_HANDLES_OPEN)))
{
    g_signal_connect(m_application.get(), "activate", G_CALLBACK(onActivate), this);
    g_signal_connect(m_application.get(), "open", G_CALLBACK(onOpen), this);
    installActions();
    // Source ids are kept for the destructor. onTerminationSignal keeps its source installed, so
    // each id stays valid until then.
    m_signalSources.push_back(g_unix_signal_add(SIGINT, onTerminationSignal, this));
    m_signalSources.push_back(g_unix_signal_add(SIGTERM, onTerminationSignal, this));
}

// Removes the signal sources, then every window, surface and application handler connected with
// this shell as data.
GtkApplicationShell::~GtkApplicationShell()
{
    for (auto source : m_signalSources)
        g_source_remove(source);
    detachWindow();
    g_signal_handlers_disconnect_by_data(m_application.get(), this);
}

void GtkApplicationShell::installActions()
{
    g_action_map_add_action_entries(G_ACTION_MAP(m_application.get()), kActions, G_N_ELEMENTS(kActions), this);
}

void GtkApplicationShell::addAction(const std::string& name, bool takesText, ActionHandler handler)
{
    auto* action = g_simple_action_new(name.c_str(), takesText ? G_VARIANT_TYPE_STRING : nullptr);
    // The action owns its handler, so the handler lives as long as it is exported.
    g_signal_connect_data(action, "activate", G_CALLBACK(onCustomAction), new ActionHandler(std::move(handler)),
        [](gpointer data, GClosure*) { delete static_cast<ActionHandler*>(data); }, GConnectFlags(0));
    // The action map takes its own reference, so ours is dropped right after.
    g_action_map_add_action(G_ACTION_MAP(m_application.get()), G_ACTION(action));
    g_object_unref(action);
}

void GtkApplicationShell::onCustomAction(GSimpleAction* action, GVariant* parameter, gpointer handler)
{
    guardCallback(g_action_get_name(G_ACTION(action)), [&] {
        std::optional<std::string> text;
        // An action made without takesText gets no parameter, so the handler receives nullopt.
        if (parameter && g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING))
            text = g_variant_get_string(parameter, nullptr);
        (*static_cast<ActionHandler*>(handler))(text);
    });
}

int GtkApplicationShell::run(const std::optional<std::string>& launchURL)
{
    auto* application = G_APPLICATION(m_application.get());
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        log("Failed to register the application " + m_applicationId + ": " + (error ? error->message : "unknown error"));
        g_clear_error(&error);
        return 1;
    }
    if (g_application_get_is_remote(application)) {
        // Run as a launcher: GApplication sends the URL (or an activation)
        // to the primary instance, waits for the bus and lets go of it.
        std::string program = g_get_prgname() ? g_get_prgname() : "ambrel";
        // argv stays null-terminated. With a URL, argc 2 makes GApplication pass it on as a file
        // to open, which reaches the primary's onOpen; without one, it sends an activation.
        char* arguments[] = { program.data(), launchURL ? const_cast<char*>(launchURL->c_str()) : nullptr, nullptr };
        int status = g_application_run(application, launchURL ? 2 : 1, arguments);
        log(launchURL ? "Handed " + *launchURL + " to the running instance of " + m_applicationId
                      : "Brought the running instance of " + m_applicationId + " forward");
        return status;
    }
    // The primary keeps the URL until launch(), which runs from the first activate or open.
    m_launchURL = launchURL;
    return g_application_run(application, 0, nullptr);
}

void GtkApplicationShell::launch()
{
    // Both activate and open call this. Only the first call launches; later signals just present
    // the window.
    if (m_launched)
        return;
    m_launched = true;
    // The application lives until terminate(), whatever happens to windows.
    g_application_hold(G_APPLICATION(m_application.get()));
    m_held = true;
    m_delegate->willFinishLaunching();
    m_delegate->didFinishLaunching();
    m_state.becomeActive();
    // The URL is opened once the app is active, and exchange clears it so it is never opened
    // twice.
    if (auto url = std::exchange(m_launchURL, std::nullopt))
        openURI(*url);
}

void GtkApplicationShell::openURI(const std::string& uri)
{
    auto url = URL::parse(uri);
    // A URL that fails to parse is logged, and the delegate is still called with what URL::parse
    // answered.
    if (!url)
        log("Cannot open '" + uri + "': not a valid URL");
    m_delegate->openURL(url, {});
}

void GtkApplicationShell::terminate()
{
    m_state.terminate();
    // m_held releases the hold from launch() only once, even when terminate() runs again from a
    // second signal or the close handler.
    if (m_held) {
        m_held = false;
        g_application_release(G_APPLICATION(m_application.get()));
    }
    g_application_quit(G_APPLICATION(m_application.get()));
}

void GtkApplicationShell::onActivate(GApplication*, gpointer self)
{
    guardCallback("GtkApplicationShell activate", [&] {
        auto& shell = shellOf(self);
        shell.launch();
        if (shell.m_window)
            gtk_window_present(shell.m_window.get());
    });
}

void GtkApplicationShell::onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer self)
{
    guardCallback("GtkApplicationShell open", [&] {
        auto& shell = shellOf(self);
        shell.launch();
        // Each file's URI goes to the delegate in turn, and the window comes forward after all of
        // them.
        for (gint i = 0; i < count; ++i) {
            char* uri = g_file_get_uri(files[i]);
            shell.openURI(uri);
            g_free(uri);
        }
        if (shell.m_window)
            gtk_window_present(shell.m_window.get());
    });
}

gboolean GtkApplicationShell::onTerminationSignal(gpointer self)
{
    guardCallback("GtkApplicationShell signal", [&] { shellOf(self).terminate(); });
    // CONTINUE keeps the source installed, so its id remains valid for g_source_remove in the
    // destructor. A second signal only terminates again.
    return G_SOURCE_CONTINUE;
}

void GtkApplicationShell::attachWindow(GtkWindowHost& host)
{
    // Detaching first drops the handlers and references of any window attached before.
    detachWindow();
    m_window = GObjectPtr<GtkWindow>::retain(host.window());
    if (!m_window)
        return;
    gtk_window_set_application(m_window.get(), m_application.get());
    g_signal_connect(m_window.get(), "notify::is-active", G_CALLBACK(onWindowActive), this);
    g_signal_connect(m_window.get(), "notify::visible", G_CALLBACK(onWindowVisible), this);
    // Connected after the default handler, which creates the surface. A window already realized
    // will not emit realize again, so it is handled at once.
    g_signal_connect_after(m_window.get(), "realize", G_CALLBACK(onWindowRealize), this);
    if (gtk_widget_get_realized(GTK_WIDGET(m_window.get())))
        onWindowRealize(GTK_WIDGET(m_window.get()), this);
    // Detaching before terminating stops the closing window's notify handlers from running
    // windowDidChange after termination.
    host.setCloseHandler([this] {
        detachWindow();
        terminate();
    });
}

void GtkApplicationShell::detachWindow()
{
    if (m_surface)
        g_signal_handlers_disconnect_by_data(m_surface.get(), this);
    if (m_window)
        g_signal_handlers_disconnect_by_data(m_window.get(), this);
    m_surface.reset();
    m_window.reset();
}

void GtkApplicationShell::onWindowRealize(GtkWidget* widget, gpointer self)
{
    guardCallback("GtkApplicationShell realize", [&] {
        auto& shell = shellOf(self);
        // A window realized again gets a new surface, so the old surface's handler is removed
        // first.
        if (shell.m_surface)
            g_signal_handlers_disconnect_by_data(shell.m_surface.get(), self);
        // Minimising is a state of the window's surface, which exists once
        // the window is realized.
        shell.m_surface = GObjectPtr<GdkSurface>::retain(gtk_native_get_surface(GTK_NATIVE(widget)));
        if (shell.m_surface)
            g_signal_connect(shell.m_surface.get(), "notify::state", G_CALLBACK(onSurfaceState), self);
    });
}

void GtkApplicationShell::onWindowActive(GObject*, GParamSpec*, gpointer self)
{
    guardCallback("GtkApplicationShell is-active", [&] { shellOf(self).windowDidChange(); });
}

void GtkApplicationShell::onWindowVisible(GObject*, GParamSpec*, gpointer self)
{
    guardCallback("GtkApplicationShell visible", [&] { shellOf(self).windowDidChange(); });
}

void GtkApplicationShell::onSurfaceState(GObject*, GParamSpec*, gpointer self)
{
    guardCallback("GtkApplicationShell state", [&] { shellOf(self).windowDidChange(); });
}

void GtkApplicationShell::windowDidChange()
{
    // Events before launch() are ignored, because launch() itself makes the state active.
    if (!m_window || !m_launched)
        return;
    auto* widget = GTK_WIDGET(m_window.get());
    bool minimized = m_surface && GDK_IS_TOPLEVEL(m_surface.get())
        && (gdk_toplevel_get_state(GDK_TOPLEVEL(m_surface.get())) & GDK_TOPLEVEL_STATE_MINIMIZED);
    // Hidden or minimised sends the app to the background, and clearing m_windowShown makes the
    // next visible notification count as a return.
    if (!gtk_widget_get_visible(widget) || minimized) {
        m_windowShown = false;
        m_state.enterBackground();
        return;
    }
    // m_windowShown starts false, so the first visible event after launch also takes this branch.
    // For example, minimising and then restoring gives enterBackground, then becomeActive, even
    // before focus comes back.
    if (!m_windowShown) {
        // Shown again: back to the foreground, and active, as a phone
        // resumes an app the user returns to.
        m_windowShown = true;
        m_state.becomeActive();
        return;
    }
    // With the window shown and not minimised, focus alone decides: an active window becomes
    // active, and an unfocused one resigns.
    if (gtk_window_is_active(m_window.get()))
        m_state.becomeActive();
    else
        m_state.resignActive();
}

} // namespace platform::gtk
