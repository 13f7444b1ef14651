/*
 * Builds a controller's view lazily and links presenter and presented controllers. Presenting adds
 * the child's view as a full-size, autoresizing subview of this view; dismissing removes it.
 * Appearance hooks run around each step.
 */
#include "Platform/ViewController.h"

#include "Platform/Backend.h"

namespace platform {

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        // m_view is set by loadView before viewDidLoad runs, so the hook can call view() without
        // recursing.
        loadView();
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    m_view = Backend::current().createView(Rect {});
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
    std::function<void()> completion)
{
    if (!controller)
        return;
    // The presenter holds the presented controller strongly; the child links back only weakly.
    m_presented = controller;
    controller->m_presenting = weak_from_this();
    auto shown = controller->view();
    // Sized to this view's bounds and made autoresizing, so later frame changes here resize it
    // too.
    shown->setFrame(view()->bounds());
    shown->setAutoresizesWithSuperview(true);
    controller->viewWillAppear(animated);
    view()->addSubview(shown);
    controller->viewDidAppear(animated);
    if (completion)
        completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // Like the phone: asked of the presented controller, it dismisses itself
    // through its presenter.
    if (!m_presented) {
        if (auto presenter = m_presenting.lock())
            presenter->dismissViewController(animated, std::move(completion));
        return;
    }
    // Moving out clears m_presented before the hooks run, so they already see nothing presented.
    auto presented = std::move(m_presented);
    presented->viewWillDisappear(animated);
    presented->view()->removeFromSuperview();
    presented->viewDidDisappear(animated);
    presented->m_presenting.reset();
    if (completion)
        completion();
}

} // namespace platform
