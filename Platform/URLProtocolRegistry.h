#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/URLRequest.h"
#include "Platform/URLSchemeHandler.h"

namespace platform {

struct WebViewConfiguration;

/// URL protocols of the whole process: scheme handlers that every web view
/// uses for the schemes its configuration has no handler of its own for, so
/// that a plugin can serve a scheme to pages whose web view it did not make.
///
/// - Schemes are ASCII case-insensitive and kept in lower case. Schemes the
///   web view loads by itself (http, file...) and text that is not a scheme
///   are refused.
/// - Registering a scheme again replaces its handler; requests that already
///   started stay with the handler that took them.
/// - Unregistering names the handler, so that an owner going away never
///   removes the handler that replaced its own.
/// - Web views look the handler up when a request arrives, so a protocol
///   registered after a web view exists serves it too; once a scheme has no
///   handler, its requests fail as unsupported URLs.
///
/// Handlers are held strongly until unregistered. Main thread only.
class URLProtocolRegistry {
public:
    /// Told of every registration, replacements included (the GTK backend
    /// makes the scheme known to its live web contexts). Held weakly.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void urlProtocolRegistered(const std::string& scheme) = 0;
    };

    static URLProtocolRegistry& shared();

    /// False, and logged, when the scheme is refused.
    bool registerProtocol(const std::string& scheme, std::shared_ptr<URLSchemeHandler> handler);
    /// Removes the scheme's registration if `handler` is the one registered;
    /// answers whether it was.
    bool unregisterProtocol(const std::string& scheme, const URLSchemeHandler& handler);
    /// Null when the scheme has no handler.
    std::shared_ptr<URLSchemeHandler> handlerForScheme(const std::string& scheme) const;
    /// The registered schemes, in lower case and sorted.
    std::vector<std::string> schemes() const;

    void addObserver(const std::shared_ptr<Observer>& observer);

private:
    std::map<std::string, std::shared_ptr<URLSchemeHandler>> m_handlers;
    std::vector<std::weak_ptr<Observer>> m_observers;
};

/// The handler a web view of `configuration` uses for `scheme`: the
/// configuration's own (ASCII case-insensitive), else the process-wide one,
/// else null. Schemes the web view loads by itself have none.
std::shared_ptr<URLSchemeHandler> urlSchemeHandlerFor(const WebViewConfiguration& configuration, const std::string& scheme);

/// The origin allowed to read the answer to a cross-origin request for a
/// process-wide protocol, or nothing. A process-wide protocol answers as the
/// phone's URL-loading system does: to every page the host serves itself,
/// that is a page whose origin has a custom scheme with a handler in this
/// configuration. Remote and file pages may still show what it serves (an
/// <img>) but not read it (fetch()). A request without an "Origin" field
/// needs no grant.
std::optional<std::string> processWideProtocolReadableBy(const WebViewConfiguration& configuration, const URLRequest& request);

} // namespace platform
