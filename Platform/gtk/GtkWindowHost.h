#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "Platform/View.h"
#include "Platform/gtk/GObjectPtr.h"

namespace platform::gtk {

/// A top-level window showing one root view, which follows the window's
/// size. Closing the window (by the user or close()) calls the close handler
/// once and takes the root view out. Main thread only.
class GtkWindowHost {
public:
    GtkWindowHost(Size size, const std::string& title);
    ~GtkWindowHost();
    GtkWindowHost(const GtkWindowHost&) = delete;
    GtkWindowHost& operator=(const GtkWindowHost&) = delete;

    /// The view must come from the GTK backend; it takes the window's size.
    void setRootView(std::shared_ptr<View> view);
    std::shared_ptr<View> rootView() const { return m_rootView; }
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    void show();
    void close();
    bool isOpen() const { return bool(m_window); }
    GtkWindow* window() const { return m_window.get(); }

private:
    static gboolean onCloseRequest(GtkWindow*, gpointer self);
    void didClose();

    GObjectPtr<GtkWindow> m_window;
    std::shared_ptr<View> m_rootView;
    std::function<void()> m_closeHandler;
};

} // namespace platform::gtk
