/*
 * Registers the log-state and answer-alert actions on the GTK application shell; each looks up the
 * controller or alert only when the action arrives.
 */
#include "ScriptedActions.h"

#include "AMBViewController.h"
#include "Platform/Log.h"
#include "Platform/gtk/GtkAlert.h"
#include "Platform/gtk/GtkApplicationShell.h"

void addScriptedActions(platform::gtk::GtkApplicationShell& shell, std::function<std::shared_ptr<AMBViewController>()> controller)
{
    shell.addAction("log-state", false, [controller](const std::optional<std::string>&) {
        // The provider is called on each invocation, so the logged line reflects whatever
        // controller exists at that moment.
        if (auto current = controller())
            platform::log(describeViewState(*current));
        else
            platform::log("State: no view controller");
    });
    shell.addAction("answer-alert", true, [](const std::optional<std::string>& parameter) {
        // A missing parameter is treated as empty, which parseAlertAnswer rejects, so it ends in
        // the usage log line.
        auto answer = parseAlertAnswer(parameter.value_or(""));
        if (!answer) {
            platform::log("answer-alert: expected 'INDEX' or 'INDEX:TEXT', got '" + parameter.value_or("") + "'");
            return;
        }
        // The call fails either when no alert is open or when the index is past its buttons; one
        // message covers both cases.
        if (!platform::gtk::answerLatestAlert(answer->buttonIndex, answer->text))
            platform::log("answer-alert: no open alert has a button " + std::to_string(answer->buttonIndex));
    });
}
