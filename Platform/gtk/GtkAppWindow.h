#pragma once

#include <string>

#include "Platform/Window.h"
#include "Platform/gtk/GtkWindowHost.h"

namespace platform::gtk {

/// The application's window as a real top-level GTK window.
class GtkAppWindow final : public Window {
public:
    GtkAppWindow(Size size, const std::string& title);

    void setRootViewController(std::shared_ptr<ViewController> controller) override;
    void makeKeyAndVisible() override;

    GtkWindowHost& host() { return m_host; }

private:
    GtkWindowHost m_host;
};

} // namespace platform::gtk
