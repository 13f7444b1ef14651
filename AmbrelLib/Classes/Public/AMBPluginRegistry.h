#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
struct Rect;
struct WebViewConfiguration;
}

class AMBPlugin;
class AMBWebViewEngineProtocol;

/// Creates the classes that config.xml names, by class name: plugins, and
/// the web view engines (which are plugins too, made with a frame).
class AMBPluginRegistry {
public:
    using Factory = std::function<std::shared_ptr<AMBPlugin>(std::weak_ptr<AMBWebViewEngineProtocol>)>;
    /// The configuration is null unless the host supplies one.
    using EngineFactory = std::function<std::shared_ptr<AMBWebViewEngineProtocol>(const platform::Rect& frame,
        std::shared_ptr<platform::WebViewConfiguration> configuration)>;

    static AMBPluginRegistry& shared();

    void registerClass(const std::string& className, Factory factory);
    bool hasClass(const std::string& className) const;
    /// A new instance, or null when no class has that name.
    std::shared_ptr<AMBPlugin> create(const std::string& className, std::weak_ptr<AMBWebViewEngineProtocol> engine) const;

    void registerEngineClass(const std::string& className, EngineFactory factory);
    /// A new engine, or null when no engine class has that name.
    std::shared_ptr<AMBWebViewEngineProtocol> createEngine(const std::string& className, const platform::Rect& frame,
        std::shared_ptr<platform::WebViewConfiguration> configuration) const;

    template<typename Plugin>
    void registerClass(const std::string& className)
    {
        registerClass(className, [](std::weak_ptr<AMBWebViewEngineProtocol> engine) {
            return std::make_shared<Plugin>(std::move(engine));
        });
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Factory> m_factories;
    std::map<std::string, EngineFactory> m_engineFactories;
};
