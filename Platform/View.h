#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Geometry.h"

namespace platform {

/// Something shown on screen, in a tree of subviews; later subviews are drawn
/// above earlier ones. The base class keeps the state; a backend's views
/// override the hooks to mirror it onto real widgets (the headless backend
/// keeps state only). Views are compared by identity: a notification's
/// sender is the web view that posted it. Main thread only.
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    explicit View(Rect frame)
        : m_frame(frame)
    {
    }
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return m_frame; }
    /// Subviews that follow the superview's size take the new bounds.
    virtual void setFrame(Rect frame);
    /// The view's own coordinate space: origin 0, the frame's size.
    Rect bounds() const { return { 0, 0, m_frame.width, m_frame.height }; }

    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden) { m_hidden = hidden; }
    double alpha() const { return m_alpha; }
    virtual void setAlpha(double alpha) { m_alpha = alpha; }
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(std::optional<Color> color) { m_backgroundColor = color; }
    /// Follow the superview's size when it changes.
    bool autoresizesWithSuperview() const { return m_autoresizes; }
    void setAutoresizesWithSuperview(bool follows) { m_autoresizes = follows; }

    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    /// Adds on top of the existing subviews (moving it from any other superview).
    void addSubview(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void bringSubviewToFront(const std::shared_ptr<View>& view);

protected:
    /// The subview order changed (added, removed or reordered).
    virtual void subviewsDidChange() { }

private:
    Rect m_frame;
    bool m_hidden = false;
    double m_alpha = 1;
    bool m_autoresizes = false;
    std::optional<Color> m_backgroundColor;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<View> m_superview;
};

} // namespace platform
