#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AMBViewController;

namespace platform::gtk {
class GtkApplicationShell;
}

/// Besides the application states, a scripted run (an end-to-end test, a
/// demo recording) drives these over the session bus:
///   gapplication action <id> log-state              logs the view state line
///   gapplication action <id> answer-alert "'1'"     presses button 1 of the open alert
///   gapplication action <id> answer-alert "'0:Zed'" types "Zed" into it, then presses button 0
void addScriptedActions(platform::gtk::GtkApplicationShell& shell, std::function<std::shared_ptr<AMBViewController>()> controller);

/// "State: launch view alpha 1.00, web view hidden" for the controller.
std::string describeViewState(const AMBViewController& controller);

struct ScriptedAlertAnswer {
    size_t buttonIndex = 0;
    std::optional<std::string> text;
};
/// "INDEX" or "INDEX:TEXT"; nothing when INDEX is not a number.
std::optional<ScriptedAlertAnswer> parseAlertAnswer(const std::string& parameter);
