/*
 * Holds the toolkit-independent parts of the scripted actions: the view-state line and the parser
 * for the answer-alert parameter.
 */
#include "ScriptedActions.h"

#include <charconv>

#include "AMBViewController.h"
#include "Platform/Log.h"

std::string describeViewState(const AMBViewController& controller)
{
    auto launchView = controller.launchView();
    auto webView = controller.webView();
    // A missing launch view reads as alpha 0.00.
    return platform::format("State: launch view alpha %.2f, web view %s", launchView ? launchView->alpha() : 0.0,
        !webView ? "missing" : webView->isHidden() ? "hidden" : "shown");
}

std::optional<ScriptedAlertAnswer> parseAlertAnswer(const std::string& parameter)
{
    auto colon = parameter.find(':');
    auto number = parameter.substr(0, colon);
    ScriptedAlertAnswer answer;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), answer.buttonIndex);
    // from_chars takes no sign or leading spaces, and the end check rejects trailing characters.
    // So "", "-1" and "1x" all yield nothing.
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    // Text is set only when there is a colon, so "0:" answers with empty text, while "0" answers
    // with no text at all.
    if (colon != std::string::npos)
        answer.text = parameter.substr(colon + 1);
    return answer;
}
