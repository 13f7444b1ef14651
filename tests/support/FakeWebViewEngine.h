#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AMBWebViewEngineProtocol.h"
#include "Platform/MainLoop.h"

/// An engine that records every evaluated script and answers with what the
/// test's responder returns, on a later turn of the main loop as a real web
/// view would.
class FakeWebViewEngine : public AMBWebViewEngineProtocol {
public:
    using Responder = std::function<platform::Value(const std::string& script)>;

    std::shared_ptr<platform::View> engineWebView() const override { return m_view; }

    void evaluateJavaScript(const std::string& script, EvaluationCompletion completion) override
    {
        scripts.push_back(script);
        platform::Value result = responder ? responder(script) : platform::Value();
        platform::MainLoop::post([completion = std::move(completion), result] {
            if (completion)
                completion(result, std::nullopt);
        });
    }

    std::vector<std::string> scripts;
    Responder responder;

private:
    std::shared_ptr<platform::View> m_view = std::make_shared<platform::View>();
};
