#pragma once

#include <memory>

namespace platform {

/// Base of everything shown on screen. The host compares views by identity
/// (a notification's sender is the web view that posted it).
class View : public std::enable_shared_from_this<View> {
public:
    View() = default;
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
};

} // namespace platform
