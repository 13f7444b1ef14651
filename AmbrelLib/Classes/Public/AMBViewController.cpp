#include "AMBViewController.h"

#include "AMBCommandDelegateImpl.h"
#include "AMBConfigParser.h"
#include "AMBCommandQueue.h"
#include "AMBPlugin.h"
#include "AMBPluginRegistry.h"
#include "AMBSettings.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"

AMBViewController::AMBViewController()
    : m_settings(std::make_shared<AMBSettings>())
{
}

AMBViewController::~AMBViewController()
{
    if (m_commandQueue)
        m_commandQueue->dispose();
    for (auto& [name, plugin] : m_pluginObjects)
        plugin->dispose();
    m_pluginObjects.clear();
    m_webViewEngine.reset();
}

void AMBViewController::commonInitialize()
{
    if (m_initialized)
        return;
    m_commandQueue = std::make_shared<AMBCommandQueue>(weak_from_this());
    m_commandDelegate = std::make_shared<AMBCommandDelegateImpl>(weak_from_this());
    m_initialized = true;
}

std::shared_ptr<AMBCommandDelegate> AMBViewController::commandDelegate() const
{
    return m_commandDelegate;
}

std::shared_ptr<AMBPlugin> AMBViewController::getCommandInstance(const std::string& pluginName)
{
    auto mapped = m_pluginsMap.find(AMBLowercase(pluginName));
    if (mapped == m_pluginsMap.end())
        return nullptr;
    const std::string& className = mapped->second;
    if (auto existing = m_pluginObjects.find(className); existing != m_pluginObjects.end())
        return existing->second;

    auto& registry = AMBPluginRegistry::shared();
    auto plugin = registry.create(className, m_webViewEngine);
    if (!plugin) {
        // Classes may be registered under the executable's module prefix.
        auto executable = platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleExecutable");
        if (executable.is_string())
            plugin = registry.create(executable.get<std::string>() + "." + className, m_webViewEngine);
    }
    if (!plugin) {
        platform::log("AMBPlugin class " + className + " (pluginName: " + pluginName + ") does not exist.");
        return nullptr;
    }
    registerPlugin(plugin, className);
    return plugin;
}

void AMBViewController::registerPlugin(const std::shared_ptr<AMBPlugin>& plugin, const std::string& className)
{
    plugin->setViewController(weak_from_this());
    plugin->setCommandDelegate(m_commandDelegate);
    m_pluginObjects[className] = plugin;
    plugin->pluginInitialize();
}

void AMBViewController::registerPluginWithPluginName(const std::shared_ptr<AMBPlugin>& plugin, const std::string& pluginName)
{
    std::string className = plugin->className();
    m_pluginsMap[AMBLowercase(pluginName)] = className;
    registerPlugin(plugin, className);
}

std::optional<std::string> AMBViewController::pathForWebResource(const std::string& path) const
{
    auto slash = path.rfind('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string subdirectory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string directory = subdirectory.empty() ? m_wwwFolderName : m_wwwFolderName + "/" + subdirectory;
    return platform::Bundle::mainBundle()->pathForResource(fileName, {}, directory);
}

std::string AMBViewController::configFilePath() const
{
    return AMBConfigFilePath(m_configFile, *platform::Bundle::mainBundle());
}

void AMBViewController::parseSettingsWithParser(platform::XMLParserDelegate& delegate)
{
    m_configParser = AMBParseSettingsWithParser(configFilePath(), delegate);
}
