/*
 * Wraps one WebKitWebContext and its network session as a ProcessPool. The constructor first adds
 * the sandbox read folders, then registers every scheme URLProtocolRegistry already knows, then
 * subscribes an observer so schemes added later reach the same context. m_schemes keeps each
 * scheme from being registered with WebKit twice. Sandbox folders are accepted only until
 * willCreateWebView marks the pool as having web views.
 */
#include "Platform/gtk/GtkProcessPool.h"

#include "Platform/Log.h"
#include "Platform/URLProtocolRegistry.h"
#include "Platform/gtk/GtkURLSchemeTask.h"

namespace platform::gtk {

namespace {

// The folders WebKit rejects (by ending the program) are kept from it.
bool allowedInSandbox(const std::string& path)
{
    // Canonicalizing resolves "." and ".." and repeated slashes, so a path such as
    // "/usr/../proc/self" is checked as "/proc/self" rather than slipping past a plain string
    // comparison.
    char* canonical = g_canonicalize_filename(path.c_str(), nullptr);
    std::string normalized = canonical;
    g_free(canonical);
    auto isUnder = [&](const std::string& folder) {
        // The "/" suffix keeps a sibling such as "/devices" from counting as under "/dev", while
        // the equality catches the folder itself.
        return normalized == folder || normalized.rfind(folder + "/", 0) == 0;
    };
    if (normalized == "/" || normalized == "/home" || normalized == g_get_home_dir())
        return false;
    return !isUnder("/proc") && !isUnder("/sys") && !isUnder("/dev");
}

} // namespace

/// Owned by its pool, so the pool outlives every call it receives.
class GtkProcessPool::ProtocolObserver final : public URLProtocolRegistry::Observer {
public:
    explicit ProtocolObserver(GtkProcessPool& pool)
        : m_pool(pool)
    {
    }
    // Runs for every scheme added to the registry after construction, and reaches live web views
    // of this pool because registration is per context.
    void urlProtocolRegistered(const std::string& scheme) override { m_pool.registerScheme(scheme); }

private:
    GtkProcessPool& m_pool;
};

GtkProcessPool::GtkProcessPool(const Options& options)
    : m_context(GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new()))
    , m_networkSession(options.ephemeralData ? GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral())
                                             : GObjectPtr<WebKitNetworkSession>::retain(webkit_network_session_get_default()))
{
    for (const auto& path : options.sandboxReadPaths)
        addPathToSandbox(path, true);
    auto& protocols = URLProtocolRegistry::shared();
    for (const auto& scheme : protocols.schemes())
        registerScheme(scheme);
    // Subscribed after the existing schemes are registered; a scheme reported by both routes is
    // skipped by registerScheme's set.
    m_protocolObserver = std::make_shared<ProtocolObserver>(*this);
    protocols.addObserver(m_protocolObserver);
}

GtkProcessPool::~GtkProcessPool() = default;

std::shared_ptr<GtkProcessPool> GtkProcessPool::defaultPool()
{
    // A function-local static: made on the first call with default options, and every later call
    // returns that same pool.
    static std::shared_ptr<GtkProcessPool> pool = std::make_shared<GtkProcessPool>(Options {});
    return pool;
}

bool GtkProcessPool::addPathToSandbox(const std::string& path, bool readOnly)
{
    // WebKit aborts the program for a path added after its processes started,
    // and for relative paths.
    if (m_hasWebViews) {
        log("Cannot add '" + path + "' to the web process sandbox: the pool already has web views");
        return false;
    }
    if (!g_path_is_absolute(path.c_str())) {
        log("Cannot add '" + path + "' to the web process sandbox: the path is not absolute");
        return false;
    }
    if (!allowedInSandbox(path)) {
        log("Cannot add '" + path + "' to the web process sandbox: WebKit refuses the whole file system, the home folder and system folders");
        return false;
    }
    webkit_web_context_add_path_to_sandbox(m_context.get(), path.c_str(), readOnly);
    return true;
}

void GtkProcessPool::registerScheme(const std::string& scheme)
{
    // insert answers false in .second for a scheme already in the set, so calls from the
    // constructor, the observer and GtkWebView::create register it with WebKit once.
    if (!m_schemes.insert(scheme).second)
        return;
    webkit_web_context_register_uri_scheme(m_context.get(), scheme.c_str(), startSchemeRequest, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace platform::gtk
