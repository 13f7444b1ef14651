#pragma once

#include <memory>

#include "Platform/Geometry.h"

namespace platform {

class ViewController;

/// The application's window: shows its root view controller's view at the
/// window's size. This base class keeps state only (the headless window of
/// tests); the GTK backend's GtkAppWindow shows a real top-level window.
/// Main thread only.
class Window {
public:
    explicit Window(Size size)
        : m_size(size)
    {
    }
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Size size() const { return m_size; }
    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    /// Loads the controller's view (running its viewDidLoad) and sizes it to
    /// the window.
    virtual void setRootViewController(std::shared_ptr<ViewController> controller);
    /// Shows the window in front, ready for input.
    virtual void makeKeyAndVisible() { m_visible = true; }
    bool isVisible() const { return m_visible; }

private:
    Size m_size;
    std::shared_ptr<ViewController> m_rootViewController;
    bool m_visible = false;
};

} // namespace platform
