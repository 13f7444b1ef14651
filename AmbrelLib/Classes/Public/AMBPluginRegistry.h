#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class AMBPlugin;
class AMBWebViewEngineProtocol;

/// Creates plugin classes by the class names config.xml uses.
class AMBPluginRegistry {
public:
    using Factory = std::function<std::shared_ptr<AMBPlugin>(std::weak_ptr<AMBWebViewEngineProtocol>)>;

    static AMBPluginRegistry& shared();

    void registerClass(const std::string& className, Factory factory);
    bool hasClass(const std::string& className) const;
    /// A new instance, or null when no class has that name.
    std::shared_ptr<AMBPlugin> create(const std::string& className, std::weak_ptr<AMBWebViewEngineProtocol> engine) const;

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
};
