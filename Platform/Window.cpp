/*
 * Attaches a root controller to the window, loading its view and sizing it to the window.
 */
#include "Platform/Window.h"

#include "Platform/ViewController.h"

namespace platform {

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    m_rootViewController = std::move(controller);
    // A null controller only clears the root.
    if (!m_rootViewController)
        return;
    auto view = m_rootViewController->view();
    view->setAutoresizesWithSuperview(true);
    // Fills the window from origin 0; an 800×600 window gives {0, 0, 800, 600}.
    view->setFrame({ 0, 0, m_size.width, m_size.height });
}

} // namespace platform
