/*
 * Keeps a ViewWidget in step with a plain View: each setter updates both the View's stored value
 * and the widget, and a change of subviews rebuilds the widget's children from subviews().
 */
#include "Platform/gtk/GtkView.h"

namespace platform::gtk {

GtkView::GtkView(Rect frame)
    : View(frame)
    , m_widget(frame)
{
}

void GtkView::setFrame(Rect frame)
{
    m_widget.setFrame(frame);
    View::setFrame(frame);
}

void GtkView::setHidden(bool hidden)
{
    View::setHidden(hidden);
    m_widget.setHidden(hidden);
}

void GtkView::setAlpha(double alpha)
{
    View::setAlpha(alpha);
    m_widget.setAlpha(alpha);
}

void GtkView::setBackgroundColor(std::optional<Color> color)
{
    View::setBackgroundColor(color);
    m_widget.setBackgroundColor(color);
}

void GtkView::subviewsDidChange()
{
    m_widget.setSubviews(subviews());
}

} // namespace platform::gtk
