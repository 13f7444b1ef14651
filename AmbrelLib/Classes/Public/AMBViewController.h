#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/NotificationCenter.h"
#include "Platform/URL.h"
#include "Platform/URLRequest.h"
#include "Platform/Value.h"
#include "Platform/ViewController.h"

namespace platform {
class XMLParser;
class XMLParserDelegate;
struct WebViewConfiguration;
}

class AMBCommandDelegate;
class AMBCommandDelegateImpl;
class AMBCommandQueue;
class AMBPlugin;
class AMBSettings;
class AMBWebViewEngineProtocol;

/// The screen that hosts the web application: reads config.xml, chooses and
/// creates the engine, owns the command queue, the command delegate and one
/// instance of each plugin class, and relays the application's lifecycle to
/// the page. Main thread only.
class AMBViewController : public platform::ViewController {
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

    ~AMBViewController() override;

    // Start-up.
    void viewDidLoad() override;
    /// Parses config.xml into the plugin map, the start-up plugins, the
    /// preferences and the start page.
    void loadSettings();
    /// Chooses and creates the engine; answers its web view.
    std::shared_ptr<platform::View> newAmbrelViewWithFrame(const platform::Rect& bounds);
    std::shared_ptr<AMBWebViewEngineProtocol> initWebViewEngine(const std::string& className, const platform::Rect& bounds);
    /// A configuration for the engine's web view; none in the base class.
    virtual std::shared_ptr<platform::WebViewConfiguration> configuration() { return nullptr; }
    /// The start URL, or nothing when the start page cannot be found.
    std::optional<platform::URL> appUrl() const;
    std::optional<platform::URL> errorURL() const;
    /// The first URL scheme of the first URL type in Info.plist.
    static std::optional<std::string> appURLScheme();

    // Plugins.
    /// The plugin of a service (any letter case), created and registered on
    /// first use; null for an unknown service or a class that cannot be made.
    std::shared_ptr<AMBPlugin> getCommandInstance(const std::string& pluginName);
    void registerPlugin(const std::shared_ptr<AMBPlugin>& plugin, const std::string& className);
    /// Registers under the plugin's own class name and maps the service to it.
    void registerPluginWithPluginName(const std::shared_ptr<AMBPlugin>& plugin, const std::string& pluginName);
    /// Held back while any plugin has an operation outside the page.
    void didReceiveMemoryWarning() override;

    /// Absolute path of a file under the web folder, or nothing.
    std::optional<std::string> pathForWebResource(const std::string& path) const;

    // Configuration.
    /// Absolute path of the configuration file; throws AMBConfigurationError
    /// when it is missing.
    std::string configFilePath() const;
    /// Parses the configuration file with a new parser whose delegate is
    /// `delegate`; the parser is kept as configParser().
    virtual void parseSettingsWithParser(platform::XMLParserDelegate& delegate);
    std::shared_ptr<platform::XMLParser> configParser() const { return m_configParser; }

    // Lifecycle relay.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews();
    void viewDidLayoutSubviews();
    void viewWillTransitionToSize(const platform::Size& size);
    /// Reloads the start page when the engine shows nothing; true when it did.
    bool checkAndReinitViewUrl();
    static bool isUrlEmpty(const std::optional<platform::URL>& url);
    /// Fades the launch view in (true) or out (false).
    void showLaunchScreen(bool visible);
    void createLaunchView();
    /// The image file Info.plist's UILaunchStoryboardName names in the main
    /// bundle, or nothing.
    static std::optional<std::string> launchImagePath();
    static std::vector<int> parseInterfaceOrientations(const platform::Value& orientations);
    bool supportsOrientation(int orientation) const;
    unsigned supportedInterfaceOrientations() const;
    bool shouldAutorotate() const { return true; }

    // State.
    std::shared_ptr<AMBCommandQueue> commandQueue() const { return m_commandQueue; }
    std::shared_ptr<AMBCommandDelegate> commandDelegate() const;
    std::shared_ptr<AMBWebViewEngineProtocol> webViewEngine() const { return m_webViewEngine; }
    void setWebViewEngine(std::shared_ptr<AMBWebViewEngineProtocol> engine) { m_webViewEngine = std::move(engine); }
    /// The engine's web view, or null without an engine.
    std::shared_ptr<platform::View> webView() const;
    std::shared_ptr<platform::View> launchView() const { return m_launchView; }

    std::shared_ptr<AMBSettings> settings() const { return m_settings; }
    const std::map<std::string, std::string>& pluginsMap() const { return m_pluginsMap; }
    void setPluginsMap(std::map<std::string, std::string> map) { m_pluginsMap = std::move(map); }
    const std::map<std::string, std::shared_ptr<AMBPlugin>>& pluginObjects() const { return m_pluginObjects; }
    const std::vector<std::string>& startupPluginNames() const { return m_startupPluginNames; }
    const std::vector<int>& supportedOrientations() const { return m_supportedOrientations; }

    /// The web folder inside the bundle; "www" unless set before start-up.
    const std::string& wwwFolderName() const { return m_wwwFolderName; }
    void setWwwFolderName(std::string name) { m_wwwFolderName = std::move(name); }
    /// The start page relative to the web folder, or an absolute URL.
    const std::string& startPage() const { return m_startPage; }
    void setStartPage(std::string page) { m_startPage = std::move(page); }
    /// The custom scheme the engine serves the web folder from, once set.
    const std::optional<std::string>& appScheme() const { return m_appScheme; }
    void setAppScheme(std::optional<std::string> scheme) { m_appScheme = std::move(scheme); }
    /// The app's own temporary folder, emptied at termination; none by default.
    const std::optional<std::string>& temporaryDirectory() const { return m_temporaryDirectory; }
    void setTemporaryDirectory(std::optional<std::string> path) { m_temporaryDirectory = std::move(path); }
    /// Name or absolute path of the configuration file; "config.xml" when unset.
    const std::optional<std::string>& configFile() const { return m_configFile; }
    void setConfigFile(std::optional<std::string> file) { m_configFile = std::move(file); }

protected:
    AMBViewController();
    /// Creates the queue, then the delegate, and observes the application;
    /// runs once.
    virtual void commonInitialize();

    void onAppWillResignActive();
    void onAppDidEnterBackground();
    void onAppWillEnterForeground();
    void onAppDidBecomeActive();
    /// Empties the app's temporary folder.
    virtual void onAppWillTerminate();

    void onWebViewPageDidLoad();

    bool m_initialized = false;
    std::shared_ptr<AMBWebViewEngineProtocol> m_webViewEngine;
    std::shared_ptr<AMBCommandQueue> m_commandQueue;
    std::shared_ptr<AMBCommandDelegateImpl> m_commandDelegate;
    std::shared_ptr<AMBSettings> m_settings;
    std::map<std::string, std::string> m_pluginsMap;
    std::map<std::string, std::shared_ptr<AMBPlugin>> m_pluginObjects;
    std::vector<std::string> m_startupPluginNames;
    std::vector<int> m_supportedOrientations;
    std::string m_wwwFolderName;
    std::string m_startPage;
    std::optional<std::string> m_appScheme;
    std::optional<std::string> m_configFile;
    std::shared_ptr<platform::XMLParser> m_configParser;
    std::shared_ptr<platform::View> m_launchView;
    std::optional<std::string> m_temporaryDirectory;
    platform::NotificationSubscriptions m_subscriptions;

private:
    void loadStartPage();
};
