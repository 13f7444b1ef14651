#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A modal alert: a title, a message, buttons in order and optionally one
/// text field. The answer names the button pressed (its index) and the
/// field's text.
struct AlertRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::optional<std::string> textFieldDefault;
};

struct AlertAnswer {
    size_t buttonIndex = 0;
    std::optional<std::string> text;
};

using AlertCompletion = std::function<void(const AlertAnswer&)>;

} // namespace platform
