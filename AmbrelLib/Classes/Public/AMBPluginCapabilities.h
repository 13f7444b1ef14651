#pragma once

#include <memory>

#include "Platform/URLRequest.h"
#include "Platform/WebView.h"

/// Implemented by plugins that take part in deciding the main web view's
/// navigations. The engine asks every registered plugin that implements it.
class AMBNavigationPolicyHandler {
public:
    virtual ~AMBNavigationPolicyHandler() = default;
    /// True lets the web view load the request; false cancels it.
    virtual bool shouldOverrideLoadWithRequest(const platform::URLRequest& request, int navigationType) = 0;
};

namespace platform {
class URLSchemeTask;
}

/// Implemented by plugins that answer some of the app scheme's requests
/// themselves. The app-scheme handler offers every request to each
/// registered plugin that implements it before serving files.
class AMBSchemeTaskHandler {
public:
    virtual ~AMBSchemeTaskHandler() = default;
    /// True when the plugin takes the request over and will answer the task.
    virtual bool overrideSchemeTask(const std::shared_ptr<platform::URLSchemeTask>& task) = 0;
    /// The web view no longer wants the answer to a task this plugin took.
    virtual void stopSchemeTask(const std::shared_ptr<platform::URLSchemeTask>& task) = 0;
};
