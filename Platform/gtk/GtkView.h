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

protected:
    void subviewsDidChange() override;

private:
    ViewWidget m_widget;
};

} // namespace platform::gtk
