#include "AMBGestureHandler.h"

#include "AMBCommandDelegate.h"
#include "AMBSettings.h"
#include "Platform/WebView.h"

namespace {

// The truth of a stored preference value, read directly by its lowercase key.
bool truthOf(const std::map<std::string, platform::Value>& settings, const char* key)
{
    auto it = settings.find(key);
    if (it == settings.end())
        return false;
    const auto& value = it->second;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        std::string text = AMBLowercase(value.get<std::string>());
        return text == "true" || text == "yes" || (!text.empty() && text[0] >= '1' && text[0] <= '9');
    }
    return false;
}

} // namespace

void AMBGestureHandler::applyLongPressFix()
{
    auto delegate = commandDelegate();
    auto settings = delegate ? delegate->settings() : nullptr;
    if (!settings || !truthOf(settings->dictionary(), "suppresseslongpressgesture"))
        return;
    double minimumDuration = truthOf(settings->dictionary(), "suppresses3dtouchgesture") ? double(0.15f) : double(0.45f);
    // The web view itself takes the press here: it has no inner scroll view to
    // attach a recogniser to.
    if (auto web = std::dynamic_pointer_cast<platform::WebView>(webView()))
        web->setLongPressSuppression(minimumDuration);
}
