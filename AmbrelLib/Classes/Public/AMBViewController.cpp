/*
 * Builds and runs the Ambrel view controller. loadSettings reads the configuration into the plugin
 * map, the startup plugin names and the shared settings object. viewDidLoad then creates the
 * launch view and a hidden web view through an engine chosen from the settings, creates the
 * startup plugins under timers, and loads the start page. Other plugins are created on demand from
 * the lowercased-name-to-class map and kept by class name. appUrl and errorURL turn page-given
 * text into remote, bundle or web-folder file URLs. commonInitialize needs the controller already
 * held by a shared_ptr, since it calls shared_from_this.
 */
#include "AMBViewController.h"

#include "AMBCommandDelegateImpl.h"
#include "AMBCommandQueue.h"
#include "AMBConfigParser.h"
#include "AMBConfigurationError.h"
#include "AMBNotifications.h"
#include "AMBPlugin.h"
#include "AMBPluginRegistry.h"
#include "AMBSettings.h"
#include "AMBTimer.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/ApplicationNotifications.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"

using platform::URL;
using platform::URLRequest;

namespace {
constexpr double kStartPageTimeoutSeconds = 20;
}

AMBViewController::AMBViewController()
    : m_settings(std::make_shared<AMBSettings>())
{
}

AMBViewController::~AMBViewController()
{
    // Subscriptions go first so no application event reaches a half-destroyed controller; the
    // queue and plugins are disposed before the engine is released.
    m_subscriptions.removeAll();
    if (m_commandQueue)
        m_commandQueue->dispose();
    for (auto& [name, plugin] : m_pluginObjects)
        plugin->dispose();
    if (m_webViewEngine)
        m_webViewEngine->loadHTMLString("about:blank", std::nullopt);
    m_pluginObjects.clear();
    if (auto view = webView())
        view->removeFromSuperview();
    m_webViewEngine.reset();
}

void AMBViewController::commonInitialize()
{
    // A second call does nothing, so the subscriptions are never added twice.
    if (m_initialized)
        return;
    auto self = std::static_pointer_cast<AMBViewController>(shared_from_this());
    m_commandQueue = std::make_shared<AMBCommandQueue>(self);
    m_commandDelegate = std::make_shared<AMBCommandDelegateImpl>(self);

    // The subscriptions end with the controller, so the callbacks may hold `this`.
    m_subscriptions.add(platform::ApplicationWillTerminateNotification, nullptr, [this](const auto&) { onAppWillTerminate(); });
    m_subscriptions.add(platform::ApplicationWillResignActiveNotification, nullptr, [this](const auto&) { onAppWillResignActive(); });
    m_subscriptions.add(platform::ApplicationDidBecomeActiveNotification, nullptr, [this](const auto&) { onAppDidBecomeActive(); });
    m_subscriptions.add(platform::ApplicationWillEnterForegroundNotification, nullptr, [this](const auto&) { onAppWillEnterForeground(); });
    m_subscriptions.add(platform::ApplicationDidEnterBackgroundNotification, nullptr, [this](const auto&) { onAppDidEnterBackground(); });
    m_subscriptions.add(platform::ApplicationDidReceiveMemoryWarningNotification, nullptr, [this](const auto&) { didReceiveMemoryWarning(); });
    m_subscriptions.add(AMBPageDidLoadNotification, nullptr, [this](const auto&) { onWebViewPageDidLoad(); });

    // Read once here; a missing or unrecognised list gives portrait only.
    m_supportedOrientations = parseInterfaceOrientations(
        platform::Bundle::mainBundle()->objectForInfoDictionaryKey("UISupportedInterfaceOrientations"));
    m_initialized = true;
}

std::shared_ptr<AMBCommandDelegate> AMBViewController::commandDelegate() const
{
    return m_commandDelegate;
}

std::shared_ptr<platform::View> AMBViewController::webView() const
{
    return m_webViewEngine ? m_webViewEngine->engineWebView() : nullptr;
}

void AMBViewController::loadSettings()
{
    AMBConfigParser parser;
    parseSettingsWithParser(parser);
    // Throws before the plugin map, startup names and settings are replaced, so a failed parse
    // leaves those unchanged.
    parser.throwIfParseFailed();
    m_pluginsMap = parser.pluginsDict();
    m_startupPluginNames = parser.startupPluginNames();
    // Plugins may already hold the dictionary: fill the same object.
    *m_settings = parser.settings();

    // Defaults fill only empty values, so a folder or start page set before viewDidLoad wins over
    // the configuration.
    if (m_wwwFolderName.empty())
        m_wwwFolderName = "www";
    if (m_startPage.empty() && parser.startPage())
        m_startPage = *parser.startPage();
    if (m_startPage.empty())
        m_startPage = "index.html";
    // Existing plugin instances leave the registry, so later lookups create new ones against the
    // new map.
    m_pluginObjects.clear();
}

void AMBViewController::viewDidLoad()
{
    loadSettings();
    // Created only when missing, so a repeated viewDidLoad adds no second launch view or web view.
    if (!m_launchView)
        createLaunchView();
    if (!webView()) {
        auto webView = newAmbrelViewWithFrame(view()->bounds());
        webView->setHidden(true);
        webView->setAutoresizesWithSuperview(true);
        view()->addSubview(webView);
        // Behind everything, so the launch view covers it until the page loads.
        view()->sendSubviewToBack(webView);
    }

    // Each startup plugin is created and registered under its own timer, and the whole run under
    // "TotalPluginStartup".
    if (!m_startupPluginNames.empty()) {
        AMBTimer::start("TotalPluginStartup");
        for (const auto& name : m_startupPluginNames) {
            AMBTimer::start(name);
            getCommandInstance(name);
            AMBTimer::stop(name);
        }
        AMBTimer::stop("TotalPluginStartup");
    }

    // The startup plugins are registered before the start page is requested, so they already exist
    // when it begins to load.
    loadStartPage();

    // Without asset colours on this platform, both are white.
    auto background = platform::Color::white();
    if (auto view = webView())
        view->setBackgroundColor(background);
    if (m_launchView)
        m_launchView->setBackgroundColor(background);
}

void AMBViewController::loadStartPage()
{
    if (auto url = appUrl()) {
        m_webViewEngine->loadRequest(URLRequest(*url, URLRequest::CachePolicy::UseProtocolCachePolicy, kStartPageTimeoutSeconds));
        return;
    }
    // Example: folder "www" and start page "index.html" give "ERROR: Start Page at
    // 'www/index.html' was not found."
    std::string message = "ERROR: Start Page at '" + m_wwwFolderName + "/" + m_startPage + "' was not found.";
    platform::log(message);
    if (auto error = errorURL()) {
        // The relative reference keeps the error page's path and gives it this query; when
        // ErrorUrl is absent or cannot be resolved, the message is shown as an inline page
        // instead.
        if (auto target = error->resolve("?error=" + platform::percentEncode(message, platform::URLCharacterSet::URLPathAllowed))) {
            platform::log(target->absoluteString());
            m_webViewEngine->loadRequest(URLRequest(*target));
            return;
        }
    }
    m_webViewEngine->loadHTMLString("<html><body> " + message + " </body></html>", std::nullopt);
}

namespace {

// Page-given text may hold characters a URL cannot; encode only those.
std::optional<URL> parseLenient(const std::string& text)
{
    // A strict parse comes first; only text it rejects, such as one with a space, is encoded and
    // parsed again.
    if (auto url = URL::parse(text))
        return url;
    return URL::parse(platform::percentEncodeIllegalURLCharacters(text));
}

} // namespace

std::optional<URL> AMBViewController::appUrl() const
{
    // The cases are tried in order: a start page with a scheme, then a web folder with a scheme,
    // then a folder naming a bundle or framework, else a file inside the web folder.
    if (m_startPage.find("://") != std::string::npos)
        return parseLenient(m_startPage);
    if (m_wwwFolderName.find("://") != std::string::npos)
        return parseLenient(m_wwwFolderName + "/" + m_startPage);
    if (m_wwwFolderName.find(".bundle") != std::string::npos || m_wwwFolderName.find(".framework") != std::string::npos) {
        auto bundle = platform::Bundle::bundleWithPath(m_wwwFolderName);
        auto path = bundle ? bundle->pathForResource(m_startPage) : std::nullopt;
        return path ? std::optional<URL>(URL::fileURLWithPath(*path)) : std::nullopt;
    }

    // The start page is parsed as a relative URL so its path can be separated from its query and
    // fragment.
    auto startURL = parseLenient(m_startPage);
    if (!startURL)
        return std::nullopt;
    auto filePath = pathForWebResource(startURL->path());
    if (!filePath)
        return std::nullopt;
    URL fileURL = URL::fileURLWithPath(*filePath);
    // Example: "index.html?mode=x#top" finds the file for "index.html" and puts "?mode=x#top" back
    // on its file URL; whichever of '?' and '#' comes first starts the suffix.
    auto suffix = m_startPage.find_first_of("?#");
    if (suffix == std::string::npos)
        return fileURL;
    // Keep the start page's query and fragment on the file's URL.
    return fileURL.resolve(platform::percentEncodeIllegalURLCharacters(m_startPage.substr(suffix)));
}

std::optional<URL> AMBViewController::errorURL() const
{
    const auto* setting = m_settings->ambrelSettingForKey("ErrorUrl");
    if (!setting || !setting->is_string())
        return std::nullopt;
    const std::string& text = setting->get_ref<const std::string&>();
    auto url = parseLenient(text);
    // A URL with "://" is returned as parsed; any other must name a file in the web folder, or
    // nothing is returned.
    if (!url || text.find("://") != std::string::npos)
        return url;
    auto path = pathForWebResource(url->path());
    return path ? std::optional<URL>(URL::fileURLWithPath(*path)) : std::nullopt;
}

std::optional<std::string> AMBViewController::appURLScheme()
{
    auto types = platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes");
    // Only the first URL type and its first scheme are read; any other shape gives nothing.
    if (!types.is_array() || types.empty() || !types[0].is_object())
        return std::nullopt;
    auto schemes = types[0].find("CFBundleURLSchemes");
    if (schemes == types[0].end() || !schemes->is_array() || schemes->empty() || !(*schemes)[0].is_string())
        return std::nullopt;
    return (*schemes)[0].get<std::string>();
}

std::shared_ptr<platform::View> AMBViewController::newAmbrelViewWithFrame(const platform::Rect& bounds)
{
    // An absent or non-string setting gives the fallback.
    auto textSetting = [this](const char* name, const std::string& fallback) {
        const auto* value = m_settings->ambrelSettingForKey(name);
        return value && value->is_string() ? value->get<std::string>() : fallback;
    };
    std::string defaultClass = textSetting("AmbrelDefaultWebViewEngine", "AMBWebViewEngine");
    std::string preferredClass = textSetting("AmbrelWebViewEngine", defaultClass);

    std::shared_ptr<AMBWebViewEngineProtocol> engine = initWebViewEngine(preferredClass, bounds);
    if (engine) {
        auto url = appUrl();
        // Without a start URL there is nothing the engine could refuse.
        if (url && !engine->canLoadRequest(URLRequest(*url)))
            engine.reset();
    }
    if (!engine) {
        engine = initWebViewEngine(defaultClass, bounds);
        if (!engine)
            throw AMBConfigurationError("we expected the default web view engine to conform to the AMBWebViewEngineProtocol");
    }
    m_webViewEngine = engine;
    // An engine that is also a plugin joins the registry, so it gets the controller and command
    // delegate like any other plugin.
    if (auto plugin = std::dynamic_pointer_cast<AMBPlugin>(engine))
        registerPlugin(plugin, preferredClass);
    return engine->engineWebView();
}

std::shared_ptr<AMBWebViewEngineProtocol> AMBViewController::initWebViewEngine(const std::string& className,
    const platform::Rect& bounds)
{
    return AMBPluginRegistry::shared().createEngine(className, bounds, configuration());
}

std::shared_ptr<AMBPlugin> AMBViewController::getCommandInstance(const std::string& pluginName)
{
    // Instances are cached by class name, so two plugin names mapped to the same class share one
    // instance.
    auto mapped = m_pluginsMap.find(AMBLowercase(pluginName));
    if (mapped == m_pluginsMap.end())
        return nullptr;
    const std::string className = mapped->second;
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
    // Controller and delegate are set before pluginInitialize, so initialization can use them and
    // find the plugin in the registry; an existing entry with the same class name is replaced.
    plugin->setViewController(std::static_pointer_cast<AMBViewController>(shared_from_this()));
    plugin->setCommandDelegate(m_commandDelegate);
    m_pluginObjects[className] = plugin;
    plugin->pluginInitialize();
}

void AMBViewController::registerPluginWithPluginName(const std::shared_ptr<AMBPlugin>& plugin, const std::string& pluginName)
{
    std::string className = plugin->className();
    // Replaces any class already mapped to this name.
    m_pluginsMap[AMBLowercase(pluginName)] = className;
    registerPlugin(plugin, className);
}

void AMBViewController::didReceiveMemoryWarning()
{
    // Every plugin with a pending operation is logged, and the base purge is skipped when any has
    // one.
    bool pending = false;
    for (const auto& [name, plugin] : m_pluginObjects) {
        if (plugin->hasPendingOperation()) {
            pending = true;
            platform::log("Plugin '" + plugin->className() + "' has a pending operation, memory purge is delayed for didReceiveMemoryWarning.");
        }
    }
    if (!pending)
        platform::ViewController::didReceiveMemoryWarning();
}

std::optional<std::string> AMBViewController::pathForWebResource(const std::string& path) const
{
    // Example: "css/app/site.css" looks for "site.css" in "www/css/app"; "/index.html" gives an
    // empty subdirectory and so looks in "www".
    auto slash = path.rfind('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string subdirectory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // An empty folder name, possible before loadSettings runs, is read as "www".
    const std::string& folder = m_wwwFolderName.empty() ? std::string("www") : m_wwwFolderName;
    std::string directory = subdirectory.empty() ? folder : folder + "/" + subdirectory;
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
