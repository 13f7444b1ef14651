/*
 * Keeps the view tree in step: a parent owns its subviews in drawing order, each child links back
 * weakly, and every change of order calls subviewsDidChange so a backend can mirror it.
 */
#include "Platform/View.h"

#include <algorithm>

namespace platform {

void View::setFrame(Rect frame)
{
    m_frame = frame;
    // Only autoresizing subviews follow, each taking the full new bounds at origin 0; their own
    // setFrame carries the change further down.
    for (const auto& subview : m_subviews)
        if (subview->m_autoresizes)
            subview->setFrame(bounds());
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    if (!view || view.get() == this)
        return;
    // Detaching first keeps a view under one parent; re-adding to the same parent moves it to the
    // top.
    view->removeFromSuperview();
    m_subviews.push_back(view);
    view->m_superview = weak_from_this();
    subviewsDidChange();
}

void View::removeFromSuperview()
{
    auto parent = m_superview.lock();
    m_superview.reset();
    if (!parent)
        return;
    auto& siblings = parent->m_subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
        siblings.end());
    parent->subviewsDidChange();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // Moves the view to the front and keeps the others in order: [A,B,C] with C gives [C,A,B].
    std::rotate(m_subviews.begin(), it, it + 1);
    subviewsDidChange();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // [A,B,C] with A gives [B,C,A].
    std::rotate(it, it + 1, m_subviews.end());
    subviewsDidChange();
}

} // namespace platform
