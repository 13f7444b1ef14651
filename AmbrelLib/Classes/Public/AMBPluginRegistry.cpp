/*
 * Keeps two name-to-factory maps, one for plugins and one for web view engines, behind a single
 * mutex, and builds instances by looking a name up in the right map. The one shared registry is
 * built on first use with the built-in plugins already registered. Lookups copy the factory under
 * the lock and call it after the lock is released.
 */
#include "AMBPluginRegistry.h"

#include "AMBBuiltinPlugins.h"
#include "AMBPlugin.h"

AMBPluginRegistry& AMBPluginRegistry::shared()
{
    // The registry is allocated once and never deleted. The built-ins are registered before any
    // caller can reach it, and initialising a function-local static is thread-safe.
    static AMBPluginRegistry* registry = [] {
        auto* created = new AMBPluginRegistry;
        AMBRegisterBuiltinPlugins(*created);
        return created;
    }();
    return *registry;
}

void AMBPluginRegistry::registerClass(const std::string& className, Factory factory)
{
    std::lock_guard lock(m_mutex);
    // Registering a name that already exists replaces its earlier factory.
    m_factories[className] = std::move(factory);
}

bool AMBPluginRegistry::hasClass(const std::string& className) const
{
    std::lock_guard lock(m_mutex);
    // A name counts if it is in either map, so an engine class name also answers true here.
    return m_factories.count(className) != 0 || m_engineFactories.count(className) != 0;
}

std::shared_ptr<AMBPlugin> AMBPluginRegistry::create(const std::string& className,
    std::weak_ptr<AMBWebViewEngineProtocol> engine) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_factories.find(className);
        if (it == m_factories.end())
            return nullptr;
        // The factory is copied so that it runs outside the non-recursive mutex; a factory that
        // registers or creates classes itself then cannot deadlock.
        factory = it->second;
    }
    // Only plugin factories are searched, so an engine-only name gives null here.
    return factory(std::move(engine));
}

void AMBPluginRegistry::registerEngineClass(const std::string& className, EngineFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_engineFactories[className] = std::move(factory);
}

std::shared_ptr<AMBWebViewEngineProtocol> AMBPluginRegistry::createEngine(const std::string& className,
    const platform::Rect& frame, std::shared_ptr<platform::WebViewConfiguration> configuration) const
{
    EngineFactory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_engineFactories.find(className);
        if (it == m_engineFactories.end())
            return nullptr;
        factory = it->second;
    }
    // Runs outside the lock, for the same reason as in create.
    return factory(frame, std::move(configuration));
}
