#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/URLRequest.h"
#include "Platform/Value.h"
#include "Platform/View.h"

/// What every web view engine offers the runtime and the plugins.
class AMBWebViewEngineProtocol {
public:
    /// The evaluation's value (JSON null for undefined) or an error text.
    using EvaluationCompletion = std::function<void(const platform::Value& result, const std::optional<std::string>& error)>;

    virtual ~AMBWebViewEngineProtocol() = default;

    /// The view that shows the page.
    virtual std::shared_ptr<platform::View> engineWebView() const = 0;
    /// Evaluates script in the page's main frame on the main thread; the
    /// completion runs later on the main thread.
    virtual void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) = 0;

    virtual void loadRequest(const platform::URLRequest& request) { (void)request; }
    virtual void loadHTMLString(const std::string& html, const std::optional<platform::URL>& baseURL)
    {
        (void)html;
        (void)baseURL;
    }
    /// The URL the page currently shows.
    virtual std::optional<platform::URL> URL() const { return std::nullopt; }
    virtual bool canLoadRequest(const platform::URLRequest& request) const
    {
        (void)request;
        return true;
    }
    /// Late configuration: script message handlers, delegates, web view settings.
    virtual void updateWithInfo(const std::map<std::string, std::any>& info) { (void)info; }
};
