#pragma once

#include <map>
#include <memory>

#include "Platform/URLRequest.h"
#include "Platform/URLSchemeHandler.h"

/// Answers the web view's loads of "ambfile:" URLs (an <img> whose source is
/// "ambfile://localhost/persistent/a.png", say) from the file plugin's file
/// systems: 200 with the item's bytes and type, or 404 when it cannot be
/// read; never cached. The file plugin registers one process-wide for the
/// scheme "ambfile" when it is initialised, so every web view serves it.
/// Items are read on the background queue and answered on the main thread.
class AMBFilesystemURLProtocol : public platform::URLSchemeHandler, public std::enable_shared_from_this<AMBFilesystemURLProtocol> {
public:
    static bool canInitWithRequest(const platform::URLRequest& request);
    static platform::URLRequest canonicalRequestForRequest(const platform::URLRequest& request) { return request; }
    /// True when the two URLs are equal after their schemes.
    static bool requestIsCacheEquivalent(const platform::URLRequest& a, const platform::URLRequest& b);

    void startURLSchemeTask(platform::WebView& webView, const std::shared_ptr<platform::URLSchemeTask>& task) override;
    void stopURLSchemeTask(platform::WebView& webView, const std::shared_ptr<platform::URLSchemeTask>& task) override;

    /// Answers the task (main thread); what startURLSchemeTask does.
    void startLoading(const std::shared_ptr<platform::URLSchemeTask>& task);
    /// The task's answer is no longer wanted.
    void stopLoading(const std::shared_ptr<platform::URLSchemeTask>& task);

private:
    /// Set when the task was stopped; shared with the pending answer.
    using StopFlag = std::shared_ptr<bool>;
    std::map<platform::URLSchemeTask*, StopFlag> m_pending;
};
