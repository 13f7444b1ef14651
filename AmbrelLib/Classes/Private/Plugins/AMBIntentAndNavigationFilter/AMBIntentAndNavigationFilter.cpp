/*
 * Builds two allow-lists from the controller's configuration file and uses them to decide each
 * navigation. The parser callbacks fill the raw entry vectors, and parserDidEndDocument turns them
 * into AMBAllowList objects. filterUrl classifies a URL, and shouldOverrideLoadWithRequest turns
 * that class into load, hand to the system, or refuse.
 */
#include "AMBIntentAndNavigationFilter.h"

#include "AMBConfigParser.h"
#include "AMBConfigurationError.h"
#include "AMBViewController.h"
#include "Platform/Application.h"
#include "Platform/Log.h"

using platform::URL;
using platform::URLRequest;

void AMBIntentAndNavigationFilter::pluginInitialize()
{
    auto controller = viewController();
    if (!controller)
        return;
    // This drives the parser callbacks below. Until parserDidEndDocument runs, both list pointers
    // are null, and filterUrl returns NoneAllowed for every URL.
    controller->parseSettingsWithParser(*this);
    // The file parsed once already at start-up, so a failure here means it
    // changed underneath us: as fatal as it would have been then.
    if (m_parseError)
        throw AMBConfigurationError(AMBConfigParseErrorMessage(*m_parseError));
}

void AMBIntentAndNavigationFilter::parserDidStartDocument()
{
    m_allowNavigations = { "file://" };
    auto controller = viewController();
    if (controller && controller->appScheme())
        m_allowNavigations.push_back(*controller->appScheme() + "://");
    m_allowIntents.clear();
    m_parseError.reset();
}

void AMBIntentAndNavigationFilter::didStartElement(const std::string& name, const std::map<std::string, std::string>& attributes)
{
    // Any other element name is ignored.
    std::vector<std::string>* entries = name == "allow-navigation" ? &m_allowNavigations
        : name == "allow-intent"                                  ? &m_allowIntents
                                                                  : nullptr;
    if (!entries)
        return;
    // An entry without href contributes nothing.
    auto href = attributes.find("href");
    if (href != attributes.end())
        entries->push_back(href->second);
}

void AMBIntentAndNavigationFilter::parserDidEndDocument()
{
    // Built only from the finished vectors, so entries added after this have no effect until the
    // file is parsed again.
    m_allowIntentsList = std::make_unique<AMBAllowList>(m_allowIntents);
    m_allowNavigationsList = std::make_unique<AMBAllowList>(m_allowNavigations);
}

void AMBIntentAndNavigationFilter::parseErrorOccurred(const platform::XMLParseError& error)
{
    m_parseError = error;
}

AMBIntentAndNavigationFilter::FilterValue AMBIntentAndNavigationFilter::filterUrl(const URL& url) const
{
    return filterUrl(url, m_allowIntentsList.get(), m_allowNavigationsList.get());
}

AMBIntentAndNavigationFilter::FilterValue AMBIntentAndNavigationFilter::filterUrl(const URL& url,
    const AMBAllowList* allowIntentsList, const AMBAllowList* navigationsAllowList)
{
    // The navigation list is checked first, so a URL in both lists loads in the web view rather
    // than being handed to the system.
    if (navigationsAllowList && navigationsAllowList->URLIsAllowed(url, false))
        return NavigationAllowed;
    if (allowIntentsList && allowIntentsList->URLIsAllowed(url, false))
        return IntentAllowed;
    return NoneAllowed;
}

bool AMBIntentAndNavigationFilter::shouldOpenURLRequest(const URLRequest& request, int navigationType)
{
    // A clicked link always opens externally; any other navigation type never does.
    switch (navigationType) {
    case platform::NavigationTypeLinkActivated:
        return true;
    case platform::NavigationTypeOther:
        // Only a top-level navigation, not one a script started in a frame.
        return request.mainDocumentURL && request.mainDocumentURL->absoluteString() == request.url.absoluteString();
    default:
        return false;
    }
}

bool AMBIntentAndNavigationFilter::shouldOverrideLoadWithRequest(const URLRequest& request, int navigationType)
{
    return shouldOverrideLoadWithRequest(request, navigationType, filterUrl(request.url));
}

// True means the web view may load the request. IntentAllowed returns false even when the URL was
// opened externally, so the web view never loads it.
bool AMBIntentAndNavigationFilter::shouldOverrideLoadWithRequest(const URLRequest& request, int navigationType,
    FilterValue filterValue)
{
    const std::string& url = request.url.absoluteString();
    switch (filterValue) {
    case NavigationAllowed:
        return true;
    case IntentAllowed:
        if (shouldOpenURLRequest(request, navigationType))
            platform::Application::openURL(request.url);
        return false;
    case NoneAllowed:
        platform::log("ERROR Internal navigation rejected - <allow-navigation> not set for url='" + url + "'");
        // A rejected link logs both lines, since it could have matched either list.
        if (navigationType == platform::NavigationTypeLinkActivated)
            platform::log("ERROR External navigation rejected - <allow-intent> not set for url='" + url + "'");
        return false;
    }
    return false;
}
