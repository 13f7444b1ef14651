/*
 * Delivers a URL the app was opened with to the page once the page has loaded. Two notifications
 * drive it: a URL arriving and a page finishing its load. Whichever comes second triggers
 * processOpenUrl, and the stored URL is then cleared.
 */
#include "AMBHandleOpenURL.h"

#include "AMBNotifications.h"
#include "AMBWebViewEngineProtocol.h"

void AMBHandleOpenURL::pluginInitialize()
{
    m_openURLSubscriptions.add(AMBPluginHandleOpenURLNotification, nullptr,
        [this](const platform::Notification& notification) { applicationLaunchedWithUrl(notification); });
    m_openURLSubscriptions.add(AMBPageDidLoadNotification, nullptr,
        [this](const platform::Notification& notification) { applicationPageDidLoad(notification); });
}

void AMBHandleOpenURL::applicationLaunchedWithUrl(const platform::Notification& notification)
{
    // A notification whose object is not a platform::URL is ignored.
    const auto* url = std::any_cast<platform::URL>(&notification.object);
    if (!url)
        return;
    m_url = *url;
    // Before the first load the URL waits in m_url, so a second URL arriving first replaces the
    // earlier one.
    if (m_pageLoaded) {
        processOpenUrl(*m_url, true);
        m_url.reset();
    }
}

void AMBHandleOpenURL::applicationPageDidLoad(const platform::Notification&)
{
    m_pageLoaded = true;
    if (m_url) {
        processOpenUrl(*m_url, true);
        m_url.reset();
    }
}

namespace {

// The body of a double-quoted script string literal.
std::string escapeForScriptString(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Only backslash and double quote are escaped: a"b\c becomes a\"b\\c.
    for (char c : text) {
        if (c == '\\' || c == '"')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace

void AMBHandleOpenURL::processOpenUrl(const platform::URL& url, bool)
{
    auto engine = webViewEngine();
    if (!engine)
        return;
    // The call is wrapped in a deviceready listener, so handleOpenURL runs only after that event
    // fires, and only if the page defines it. The evaluation result is ignored.
    engine->evaluateJavaScript("document.addEventListener('deviceready',function(){if (typeof handleOpenURL === 'function') { handleOpenURL(\""
            + escapeForScriptString(url.absoluteString()) + "\");}});",
        [](const platform::Value&, const std::optional<std::string>&) { });
}
