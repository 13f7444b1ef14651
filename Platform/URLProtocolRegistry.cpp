/*
 * Keeps the process-wide table of scheme handlers in a sorted map keyed by lower-case scheme,
 * checks each registration and then tells the live observers. Web views resolve a scheme through
 * urlSchemeHandlerFor, which tries the configuration's own handlers before this table.
 * processWideProtocolReadableBy uses that same lookup to decide whether a request's Origin may
 * read a response.
 */
#include "Platform/URLProtocolRegistry.h"

#include <algorithm>
#include <cassert>

#include "Platform/Log.h"
#include "Platform/MainLoop.h"
#include "Platform/WebView.h"

namespace platform {

namespace {

std::string lowercased(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values, which is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// RFC 3986: a letter, then letters, digits, "+", "-" or ".".
bool isScheme(const std::string& text)
{
    auto isAlpha = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // For example "c++" and "x-app" pass, while "1x", "" and "my app" fail.
    if (text.empty() || !isAlpha(text[0]))
        return false;
    return std::all_of(text.begin(), text.end(), [&](unsigned char c) {
        return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

URLProtocolRegistry& URLProtocolRegistry::shared()
{
    // A function-local static is built on the first call, and C++11 makes that initialisation
    // thread-safe.
    static URLProtocolRegistry registry;
    return registry;
}

bool URLProtocolRegistry::registerProtocol(const std::string& scheme, std::shared_ptr<URLSchemeHandler> handler)
{
    assert(MainLoop::isMainThread());
    // The handler is tested first, so a null handler is logged as "no handler" even when the
    // scheme is also bad.
    if (!handler || !isScheme(scheme)) {
        log("Cannot register a URL protocol for \"" + scheme + "\": " + (handler ? "not a URL scheme" : "no handler"));
        return false;
    }
    if (WebView::handlesURLScheme(scheme)) {
        log("Cannot register a URL protocol for \"" + scheme + "\": the web view loads it by itself");
        return false;
    }
    std::string key = lowercased(scheme);
    // Replacing drops the table's reference to the old handler; anyone else holding that
    // shared_ptr keeps it alive.
    m_handlers[key] = std::move(handler);
    // Observers may register more or go away while they are told.
    auto observers = m_observers;
    // Iterating over the copy keeps the loop's iterators valid if callbacks change m_observers.
    for (const auto& weakObserver : observers)
        if (auto observer = weakObserver.lock())
            observer->urlProtocolRegistered(key);
    return true;
}

bool URLProtocolRegistry::unregisterProtocol(const std::string& scheme, const URLSchemeHandler& handler)
{
    assert(MainLoop::isMainThread());
    auto found = m_handlers.find(lowercased(scheme));
    // Handlers are matched by address, so an owner whose handler was replaced cannot remove the
    // newer one.
    if (found == m_handlers.end() || found->second.get() != &handler)
        return false;
    m_handlers.erase(found);
    return true;
}

std::shared_ptr<URLSchemeHandler> URLProtocolRegistry::handlerForScheme(const std::string& scheme) const
{
    assert(MainLoop::isMainThread());
    auto found = m_handlers.find(lowercased(scheme));
    return found == m_handlers.end() ? nullptr : found->second;
}

std::vector<std::string> URLProtocolRegistry::schemes() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_handlers)
        names.push_back(entry.first);
    return names;
}

void URLProtocolRegistry::addObserver(const std::shared_ptr<Observer>& observer)
{
    // Expired observers are pruned only here; registerProtocol skips them through lock().
    std::erase_if(m_observers, [](const auto& weakObserver) { return weakObserver.expired(); });
    m_observers.push_back(observer);
}

std::shared_ptr<URLSchemeHandler> urlSchemeHandlerFor(const WebViewConfiguration& configuration, const std::string& scheme)
{
    if (WebView::handlesURLScheme(scheme))
        return nullptr;
    // Configurations keep schemes as they were written.
    std::string key = lowercased(scheme);
    for (const auto& [name, handler] : configuration.urlSchemeHandlers)
        if (handler && lowercased(name) == key)
            return handler;
    return URLProtocolRegistry::shared().handlerForScheme(key);
}

std::optional<std::string> processWideProtocolReadableBy(const WebViewConfiguration& configuration, const URLRequest& request)
{
    for (const auto& [name, value] : request.headers) {
        // Only the first Origin field decides, because both branches below return.
        if (lowercased(name) != "origin")
            continue;
        // "null" (file and data pages) does not parse as a URL with a scheme.
        auto origin = URL::parse(value);
        if (!origin || origin->isRelative() || !urlSchemeHandlerFor(configuration, origin->scheme()))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace platform
