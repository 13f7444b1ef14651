#pragma once

#include "Platform/View.h"
#include "Platform/gtk/ViewWidget.h"

namespace platform::gtk {

/// A plain view shown by a widget of its own: its frame places it in its
/// superview's widget, hidden and alpha become visibility and opacity.
class GtkView final : public View, public WidgetBacked {
public:
    explicit GtkView(Rect frame);

    GtkWidget* widget() const override { return m_widget.widget(); }

    void setFrame(Rect frame) override;
    void setHidden(bool hidden) override;
    void setAlpha(double alpha) override;
    void setBackgroundColor(std::optional<Color> color) override;
    /// A widget filling the view beneath its subviews (an image, say).
    void setContent(GtkWidget* content) { m_widget.setContent(content); }

protected:
    void subviewsDidChange() override;

private:
    ViewWidget m_widget;
};

} // namespace platform::gtk
