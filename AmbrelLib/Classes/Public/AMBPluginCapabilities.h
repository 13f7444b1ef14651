#pragma once

#include "Platform/URLRequest.h"

/// Navigation types as engines report them.
enum AMBNavigationType : int {
    AMBNavigationTypeLinkActivated = 0,
    AMBNavigationTypeFormSubmitted = 1,
    AMBNavigationTypeBackForward = 2,
    AMBNavigationTypeReload = 3,
    AMBNavigationTypeFormResubmitted = 4,
    AMBNavigationTypeOther = -1,
};

/// Implemented by plugins that take part in deciding the main web view's
/// navigations. The engine asks every registered plugin that implements it.
class AMBNavigationPolicyHandler {
public:
    virtual ~AMBNavigationPolicyHandler() = default;
    /// True lets the web view load the request; false cancels it.
    virtual bool shouldOverrideLoadWithRequest(const platform::URLRequest& request, int navigationType) = 0;
};
