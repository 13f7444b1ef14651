#pragma once

#include <memory>

#include "Platform/WebView.h"

/// The one process pool shared by the main web view and the in-app
/// browser's web views.
class AMBWebViewProcessPoolFactory {
public:
    static AMBWebViewProcessPoolFactory& sharedFactory();
    std::shared_ptr<platform::ProcessPool> sharedProcessPool() const { return m_sharedPool; }

private:
    AMBWebViewProcessPoolFactory();
    std::shared_ptr<platform::ProcessPool> m_sharedPool;
};
