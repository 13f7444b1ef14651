#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AMBAllowList.h"
#include "AMBPlugin.h"
#include "AMBPluginCapabilities.h"
#include "Platform/XMLParser.h"

/// Decides every navigation of the main web view from config.xml's
/// `allow-navigation` and `allow-intent` entries: load it in the web view,
/// hand it to the operating system, or refuse it.
class AMBIntentAndNavigationFilter : public AMBPlugin,
                                     public AMBNavigationPolicyHandler,
                                     public platform::XMLParserDelegate {
public:
    enum FilterValue : int {
        IntentAllowed = 0,
        NavigationAllowed = 1,
        NoneAllowed = 2,
    };

    using AMBPlugin::AMBPlugin;
    std::string className() const override { return "AMBIntentAndNavigationFilter"; }

    /// Reads the allow-lists from the controller's configuration file.
    void pluginInitialize() override;

    // The configuration reader.
    void parserDidStartDocument() override;
    void didStartElement(const std::string& name, const std::map<std::string, std::string>& attributes) override;
    void parserDidEndDocument() override;
    void parseErrorOccurred(const platform::XMLParseError& error) override;

    FilterValue filterUrl(const platform::URL& url) const;
    bool shouldOverrideLoadWithRequest(const platform::URLRequest& request, int navigationType) override;

    static FilterValue filterUrl(const platform::URL& url, const AMBAllowList* allowIntentsList,
        const AMBAllowList* navigationsAllowList);
    /// Whether a URL that only the intent list allows is opened by the
    /// operating system for this kind of navigation.
    static bool shouldOpenURLRequest(const platform::URLRequest& request, int navigationType);
    static bool shouldOverrideLoadWithRequest(const platform::URLRequest& request, int navigationType, FilterValue filterValue);

    const std::vector<std::string>& allowIntents() const { return m_allowIntents; }
    const std::vector<std::string>& allowNavigations() const { return m_allowNavigations; }

private:
    std::vector<std::string> m_allowIntents;
    std::vector<std::string> m_allowNavigations;
    std::unique_ptr<AMBAllowList> m_allowIntentsList;
    std::unique_ptr<AMBAllowList> m_allowNavigationsList;
    std::optional<platform::XMLParseError> m_parseError;
};
