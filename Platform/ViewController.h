#pragma once

#include <functional>
#include <memory>

#include "Platform/View.h"

namespace platform {

/// Owns a view and the modal controllers presented over it. The view is
/// made on first use (loadView), after which viewDidLoad runs once.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    virtual ~ViewController() = default;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view) { m_view = std::move(view); }

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void didReceiveMemoryWarning() { }

    /// Shows the controller's view over this one until it is dismissed.
    virtual void presentViewController(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    virtual void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }

private:
    std::shared_ptr<View> m_view;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
};

} // namespace platform
