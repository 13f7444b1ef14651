/*
 * Pairs the platform Window with a GtkWindowHost, passing on the root controller's view and the
 * request to show. In both calls the base class is updated before the host.
 */
#include "Platform/gtk/GtkAppWindow.h"

#include "Platform/ViewController.h"

namespace platform::gtk {

GtkAppWindow::GtkAppWindow(Size size, const std::string& title)
    : Window(size)
    , m_host(size, title)
{
}

void GtkAppWindow::setRootViewController(std::shared_ptr<ViewController> controller)
{
    Window::setRootViewController(controller);
    m_host.setRootView(controller ? controller->view() : nullptr);
}

void GtkAppWindow::makeKeyAndVisible()
{
    Window::makeKeyAndVisible();
    m_host.show();
}

} // namespace platform::gtk
