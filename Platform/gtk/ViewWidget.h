#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "Platform/Geometry.h"
#include "Platform/gtk/GObjectPtr.h"

namespace platform {
class View;
}

namespace platform::gtk {

/// What a GTK-backed view offers its superview: the widget that shows it.
class WidgetBacked {
public:
    virtual ~WidgetBacked() = default;
    virtual GtkWidget* widget() const = 0;
};

/// The widget of one view: a container that places each subview's widget at
/// that view's frame, draws later subviews above earlier ones, and can hold a
/// content widget (a web view's page) that fills it beneath the subviews.
/// The background colour comes from a CSS provider of its own.
class ViewWidget {
public:
    explicit ViewWidget(Rect frame);
    ~ViewWidget();
    ViewWidget(const ViewWidget&) = delete;
    ViewWidget& operator=(const ViewWidget&) = delete;

    GtkWidget* widget() const { return m_widget.get(); }

    void setFrame(Rect frame);
    void setHidden(bool hidden);
    void setAlpha(double alpha);
    void setBackgroundColor(const std::optional<Color>& color);
    /// Reparents the subviews' widgets into this one, in order; views that are
    /// not GTK-backed are skipped.
    void setSubviews(const std::vector<std::shared_ptr<View>>& subviews);
    void setContent(GtkWidget* content);
    /// Tells the observer each new size GTK gives a view's widget; the root
    /// view of a window follows the window's size with it. An empty observer
    /// removes it.
    static void setAllocationObserver(GtkWidget* viewWidget, std::function<void(Size)> observer);

private:
    GObjectPtr<GtkWidget> m_widget;
    GObjectPtr<GtkCssProvider> m_backgroundProvider;
};

} // namespace platform::gtk
