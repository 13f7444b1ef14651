#pragma once

#include <memory>

#include "Platform/WebView.h"

/// Forwards script messages to a handler it does not keep alive: the user
/// content controller holds its handlers strongly, and must not hold the
/// engine that owns the web view.
class AMBWebViewWeakScriptMessageHandler : public platform::ScriptMessageHandler {
public:
    explicit AMBWebViewWeakScriptMessageHandler(std::weak_ptr<platform::ScriptMessageHandler> handler)
        : m_scriptMessageHandler(std::move(handler))
    {
    }

    void didReceiveScriptMessage(platform::UserContentController& controller, const platform::ScriptMessage& message) override
    {
        if (auto handler = m_scriptMessageHandler.lock())
            handler->didReceiveScriptMessage(controller, message);
    }

    std::shared_ptr<platform::ScriptMessageHandler> scriptMessageHandler() const { return m_scriptMessageHandler.lock(); }

private:
    std::weak_ptr<platform::ScriptMessageHandler> m_scriptMessageHandler;
};
