#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "Platform/WebView.h"
#include "Platform/gtk/GObjectPtr.h"

namespace platform::gtk {

/// A pool of web content processes: one WebKitWebContext and the network
/// session (cookies, caches, storage) its web views use.
///
/// The web process runs in a bubblewrap sandbox that sees only some of the
/// file system. Pages loaded from file URLs are read outside it, but what the
/// web process opens itself (media played from file URLs) must lie in a
/// folder given here, and WebKit accepts such folders only before the
/// context's first web view exists: later calls are refused and logged.
class GtkProcessPool final : public ProcessPool {
public:
    struct Options {
        /// Folders the web processes may read.
        std::vector<std::string> sandboxReadPaths;
        /// Keep cookies, caches and storage in memory only (tests).
        bool ephemeralData = false;
    };

    explicit GtkProcessPool(const Options& options);
    ~GtkProcessPool() override;
    GtkProcessPool(const GtkProcessPool&) = delete;
    GtkProcessPool& operator=(const GtkProcessPool&) = delete;

    /// The pool of configurations that name none, made on first use.
    static std::shared_ptr<GtkProcessPool> defaultPool();

    WebKitWebContext* context() const { return m_context.get(); }
    WebKitNetworkSession* networkSession() const { return m_networkSession.get(); }

    /// Answers false, and logs, once a web view of this pool exists.
    bool addPathToSandbox(const std::string& path, bool readOnly);

    /// Makes requests for the scheme reach the scheme handler of the
    /// requesting web view's configuration (or the process-wide one). WebKit
    /// registers schemes per context, so each is registered once, as secure
    /// and CORS-enabled so that pages served by it may fetch from it. The
    /// schemes of URLProtocolRegistry are registered when the pool is made
    /// and whenever one is added later, live web views included.
    void registerScheme(const std::string& scheme);

    /// Called before each web view of the pool is made.
    void willCreateWebView() { m_hasWebViews = true; }

private:
    class ProtocolObserver;

    GObjectPtr<WebKitWebContext> m_context;
    GObjectPtr<WebKitNetworkSession> m_networkSession;
    std::set<std::string> m_schemes;
    bool m_hasWebViews = false;
    std::shared_ptr<ProtocolObserver> m_protocolObserver;
};

} // namespace platform::gtk
