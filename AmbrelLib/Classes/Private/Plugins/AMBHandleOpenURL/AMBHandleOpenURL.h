#pragma once

#include <optional>

#include "AMBPlugin.h"
#include "Platform/URL.h"

/// Hands a URL the app was opened with to the page's handleOpenURL function
/// once the page has loaded. Only the latest URL opened before the first
/// load is kept.
class AMBHandleOpenURL : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;
    std::string className() const override { return "AMBHandleOpenURL"; }
    void pluginInitialize() override;

    void applicationLaunchedWithUrl(const platform::Notification& notification);
    void applicationPageDidLoad(const platform::Notification& notification);
    void processOpenUrl(const platform::URL& url, bool pageLoaded);

    bool pageLoaded() const { return m_pageLoaded; }
    const std::optional<platform::URL>& url() const { return m_url; }

private:
    bool m_pageLoaded = false;
    std::optional<platform::URL> m_url;
    platform::NotificationSubscriptions m_openURLSubscriptions;
};
