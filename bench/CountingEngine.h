#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "AMBWebViewEngineProtocol.h"
#include "Platform/View.h"

/// An engine that keeps only the count of scripts and the size and tail of
/// the last one, so that evaluating costs nothing and a bench can still tell
/// a whole reply arrived.
class CountingEngine : public AMBWebViewEngineProtocol {
public:
    std::shared_ptr<platform::View> engineWebView() const override { return m_view; }
    void evaluateJavaScript(const std::string& script, EvaluationCompletion) override
    {
        ++scripts;
        lastScriptSize = script.size();
        lastScriptTail.assign(script, script.size() - std::min<size_t>(script.size(), 16));
    }
    size_t scripts = 0;
    size_t lastScriptSize = 0;
    std::string lastScriptTail;

private:
    std::shared_ptr<platform::View> m_view = std::make_shared<platform::View>();
};
