/*
 * Wraps a GTK top-level window that shows a single root view and resizes it with the window.
 * Closing by the user (close-request) or by close() both lead to didClose. didClose detaches the
 * window, drops the root view and calls the close handler, and it does this once, because it first
 * empties m_window. Every method checks m_window, so calls after closing do nothing.
 */
#include "Platform/gtk/GtkWindowHost.h"

#include "Platform/Log.h"
#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/ViewWidget.h"

namespace platform::gtk {

GtkWindowHost::GtkWindowHost(Size size, const std::string& title)
    : m_window(GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_window_new())))
{
    gtk_window_set_title(m_window.get(), title.c_str());
    gtk_window_set_default_size(m_window.get(), int(size.width), int(size.height));
    // this is the signal data; the destructor and didClose disconnect by it before the host can go
    // away.
    g_signal_connect(m_window.get(), "close-request", G_CALLBACK(onCloseRequest), this);
}

GtkWindowHost::~GtkWindowHost()
{
    if (!m_window)
        return;
    // Disconnected before destroying, so close-request cannot reach a host that is being
    // destroyed.
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    gtk_window_destroy(m_window.get());
}

void GtkWindowHost::setRootView(std::shared_ptr<View> view)
{
    // A null view is accepted and empties the window; a non-GTK view is refused and the old root
    // stays in place.
    auto* backed = dynamic_cast<WidgetBacked*>(view.get());
    if (view && !backed) {
        log("GtkWindowHost: the root view is not a GTK view; the window stays empty");
        return;
    }
    // The old root's observer is cleared, so it no longer follows the window's size.
    if (auto* old = dynamic_cast<WidgetBacked*>(m_rootView.get()))
        ViewWidget::setAllocationObserver(old->widget(), {});
    m_rootView = std::move(view);
    if (!m_window)
        return;
    gtk_window_set_child(m_window.get(), backed ? backed->widget() : nullptr);
    if (!m_rootView)
        return;
    // The root view follows the window as the user resizes it.
    ViewWidget::setAllocationObserver(backed->widget(), [weakView = std::weak_ptr<View>(m_rootView)](Size size) {
        if (auto view = weakView.lock())
            view->setFrame({ 0, 0, size.width, size.height });
    });
    int width = 0;
    int height = 0;
    // Gives the view its first size. For example, a window made with size 800×600 sets the frame
    // to {0, 0, 800, 600} before any allocation arrives.
    gtk_window_get_default_size(m_window.get(), &width, &height);
    m_rootView->setFrame({ 0, 0, double(width), double(height) });
}

void GtkWindowHost::show()
{
    if (m_window)
        gtk_window_present(m_window.get());
}

void GtkWindowHost::close()
{
    if (!m_window)
        return;
    gtk_window_destroy(m_window.get());
    didClose();
}

gboolean GtkWindowHost::onCloseRequest(GtkWindow*, gpointer self)
{
    // The window goes away after this signal; let it, and tell the owner.
    guardCallback("GtkWindowHost close-request", [&] { static_cast<GtkWindowHost*>(self)->didClose(); });
    // FALSE lets GTK go on and close the window.
    return FALSE;
}

void GtkWindowHost::didClose()
{
    if (!m_window)
        return;
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    // Moving the window out makes isOpen() false and makes later calls return early, so the
    // handler runs once. The local keeps a reference until the function returns.
    auto window = std::move(m_window);
    // Moved out so the handler runs once, even if it sets a new handler or drops the host.
    auto handler = std::move(m_closeHandler);
    if (auto* root = dynamic_cast<WidgetBacked*>(m_rootView.get()))
        ViewWidget::setAllocationObserver(root->widget(), {});
    m_rootView.reset();
    if (handler)
        handler();
}

} // namespace platform::gtk
