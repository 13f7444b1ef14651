#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class XMLParser;
class XMLParserDelegate;
}

class AMBCommandDelegate;
class AMBCommandDelegateImpl;
class AMBCommandQueue;
class AMBPlugin;
class AMBSettings;
class AMBWebViewEngineProtocol;

/// The screen that hosts the web application: owns the engine, the command
/// queue, the command delegate and one instance of each plugin class.
class AMBViewController : public std::enable_shared_from_this<AMBViewController> {
public:
    /// Builds a controller (or subclass) and runs its common initialisation,
    /// which needs the controller's own shared pointer.
    template<typename Controller = AMBViewController, typename... Args>
    static std::shared_ptr<Controller> create(Args&&... args)
    {
        auto controller = std::shared_ptr<Controller>(new Controller(std::forward<Args>(args)...));
        controller->commonInitialize();
        return controller;
    }

    virtual ~AMBViewController();
    AMBViewController(const AMBViewController&) = delete;
    AMBViewController& operator=(const AMBViewController&) = delete;

    /// The plugin of a service (any letter case), created and registered on
    /// first use; null for an unknown service or a class that cannot be made.
    std::shared_ptr<AMBPlugin> getCommandInstance(const std::string& pluginName);
    void registerPlugin(const std::shared_ptr<AMBPlugin>& plugin, const std::string& className);
    /// Registers under the plugin's own class name and maps the service to it.
    void registerPluginWithPluginName(const std::shared_ptr<AMBPlugin>& plugin, const std::string& pluginName);

    /// Absolute path of a file under the web folder, or nothing.
    std::optional<std::string> pathForWebResource(const std::string& path) const;

    std::shared_ptr<AMBCommandQueue> commandQueue() const { return m_commandQueue; }
    std::shared_ptr<AMBCommandDelegate> commandDelegate() const;
    std::shared_ptr<AMBWebViewEngineProtocol> webViewEngine() const { return m_webViewEngine; }
    void setWebViewEngine(std::shared_ptr<AMBWebViewEngineProtocol> engine) { m_webViewEngine = std::move(engine); }

    std::shared_ptr<AMBSettings> settings() const { return m_settings; }
    const std::map<std::string, std::string>& pluginsMap() const { return m_pluginsMap; }
    void setPluginsMap(std::map<std::string, std::string> map) { m_pluginsMap = std::move(map); }
    const std::map<std::string, std::shared_ptr<AMBPlugin>>& pluginObjects() const { return m_pluginObjects; }

    const std::string& wwwFolderName() const { return m_wwwFolderName; }
    void setWwwFolderName(std::string name) { m_wwwFolderName = std::move(name); }

    /// The custom scheme the engine serves the web folder from, once set.
    const std::optional<std::string>& appScheme() const { return m_appScheme; }
    void setAppScheme(std::optional<std::string> scheme) { m_appScheme = std::move(scheme); }

    /// Name or absolute path of the configuration file; "config.xml" when unset.
    const std::optional<std::string>& configFile() const { return m_configFile; }
    void setConfigFile(std::optional<std::string> file) { m_configFile = std::move(file); }
    /// Absolute path of the configuration file; throws AMBConfigurationError
    /// when it is missing.
    std::string configFilePath() const;
    /// Parses the configuration file with a new parser whose delegate is
    /// `delegate`; the parser is kept as configParser().
    virtual void parseSettingsWithParser(platform::XMLParserDelegate& delegate);
    std::shared_ptr<platform::XMLParser> configParser() const { return m_configParser; }

protected:
    AMBViewController();
    /// Creates the queue, then the delegate; runs once.
    virtual void commonInitialize();

    bool m_initialized = false;
    std::shared_ptr<AMBWebViewEngineProtocol> m_webViewEngine;
    std::shared_ptr<AMBCommandQueue> m_commandQueue;
    std::shared_ptr<AMBCommandDelegateImpl> m_commandDelegate;
    std::shared_ptr<AMBSettings> m_settings;
    std::map<std::string, std::string> m_pluginsMap;
    std::map<std::string, std::shared_ptr<AMBPlugin>> m_pluginObjects;
    std::vector<std::string> m_startupPluginNames;
    std::string m_wwwFolderName = "www";
    std::optional<std::string> m_appScheme;
    std::optional<std::string> m_configFile;
    std::shared_ptr<platform::XMLParser> m_configParser;
};
