/*
 * Owns the page's web view and acts as its navigation delegate and "ambrel" script message
 * handler. The constructor stores a view from the backend, and pluginInitialize reads the
 * settings, builds a configuration, creates the real web view and puts it in place of that view.
 * Script messages become commands on the controller's queue. Navigation decisions go to plugins
 * that implement AMBNavigationPolicyHandler. With a non-file scheme, loadRequest rewrites file
 * URLs onto that scheme.
 */
#include "AMBWebViewEngine.h"

#include <sys/utsname.h>

#include "AMBCommandDelegate.h"
#include "AMBCommandQueue.h"
#include "AMBNotifications.h"
#include "AMBPluginCapabilities.h"
#include "AMBPluginRegistry.h"
#include "AMBSettings.h"
#include "AMBURLSchemeHandler.h"
#include "AMBViewController.h"
#include "AMBWebViewProcessPoolFactory.h"
#include "AMBWebViewUIDelegate.h"
#include "AMBWebViewWeakScriptMessageHandler.h"
#include "Platform/ApplicationNotifications.h"
#include "Platform/Backend.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"
#include "Platform/LoopbackFileServer.h"

using platform::NavigationActionPolicy;
using platform::URLRequest;
using platform::Value;

namespace {

std::optional<std::string> textSetting(const AMBSettings& settings, const char* name)
{
    // Only string values count; a missing or non-string setting gives nullopt.
    const Value* value = settings.ambrelSettingForKey(name);
    return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

std::string operatingSystemVersion()
{
    struct utsname name {};
    // Gives an empty string when uname fails.
    return uname(&name) == 0 ? std::string(name.release) : std::string();
}

} // namespace

// m_engineWebView holds whatever createView returns until pluginInitialize replaces it. Meanwhile
// platformWebView yields null unless that view is a platform::WebView, and every method built on
// it does nothing.
AMBWebViewEngine::AMBWebViewEngine(const platform::Rect& frame, std::shared_ptr<platform::WebViewConfiguration> configuration)
    : AMBPlugin({})
    , m_engineWebView(platform::Backend::current().createView(frame))
    , m_configuration(std::move(configuration))
{
}

AMBWebViewEngine::~AMBWebViewEngine() = default;

// Use this rather than the constructor: setWebViewEngine needs the shared_ptr, and
// pluginInitialize calls shared_from_this, which needs shared ownership.
std::shared_ptr<AMBWebViewEngine> AMBWebViewEngine::create(const platform::Rect& frame,
    std::shared_ptr<platform::WebViewConfiguration> configuration)
{
    auto engine = std::make_shared<AMBWebViewEngine>(frame, std::move(configuration));
    engine->setWebViewEngine(engine);
    return engine;
}

void AMBRegisterWebViewEngine(AMBPluginRegistry& registry)
{
    registry.registerEngineClass("AMBWebViewEngine",
        [](const platform::Rect& frame, std::shared_ptr<platform::WebViewConfiguration> configuration) {
            return AMBWebViewEngine::create(frame, std::move(configuration));
        });
}

const AMBActionTable& AMBWebViewEngine::actions() const
{
    static const auto table = AMBActionTable::of<AMBWebViewEngine>({
        { "allowsBackForwardNavigationGestures", &AMBWebViewEngine::allowsBackForwardNavigationGestures },
    });
    return table;
}

std::shared_ptr<platform::WebView> AMBWebViewEngine::platformWebView() const
{
    return std::dynamic_pointer_cast<platform::WebView>(m_engineWebView);
}

void AMBWebViewEngine::pluginInitialize()
{
    auto controller = viewController();
    auto delegate = commandDelegate();
    auto settings = delegate ? delegate->settings() : nullptr;
    if (!controller || !settings)
        return;

    auto scheme = textSetting(*settings, "scheme");
    m_ambIsFileScheme = !scheme || *scheme == "file";
    if (!m_ambIsFileScheme) {
        // A scheme the web view loads itself cannot be served by a handler.
        if (platform::WebView::handlesURLScheme(*scheme))
            scheme = "app";
        controller->setAppScheme(scheme);
        m_assetsURL = *scheme + "://" + textSetting(*settings, "hostname").value_or("localhost");
    }

    auto displayName = platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    m_uiDelegate = std::make_shared<AMBWebViewUIDelegate>(
        displayName.is_string() ? std::optional<std::string>(displayName.get<std::string>()) : std::nullopt);
    m_uiDelegate->setAllowNewWindows(settings->ambrelBoolSettingForKey("AllowNewWindows", false));
    m_uiDelegate->setPresenter(controller);

    // Scripts run in this order: the wrapped script handler is registered, then the assets URL
    // script, then the media script, all at document start.
    auto userContentController = std::make_shared<platform::UserContentController>();
    auto self = std::static_pointer_cast<AMBWebViewEngine>(shared_from_this());
    userContentController->addScriptMessageHandler(
        std::make_shared<AMBWebViewWeakScriptMessageHandler>(std::static_pointer_cast<platform::ScriptMessageHandler>(self)), "ambrel");
    if (m_assetsURL)
        userContentController->addUserScript({ "window.AMB_ASSETS_URL = '" + *m_assetsURL + "';",
            platform::UserScript::InjectionTime::AtDocumentStart, true });
    // The media root depends on m_assetsURL, so this must come after the scheme step.
    if (auto mediaScript = startMediaRoute(*controller))
        userContentController->addUserScript({ *mediaScript, platform::UserScript::InjectionTime::AtDocumentStart, true });

    // The handler gets the scheme after any replacement with "app", the same value the controller
    // was given.
    auto configuration = createConfigurationFromSettings(settings.get());
    configuration->userContentController = userContentController;
    if (!m_ambIsFileScheme) {
        m_schemeHandler = std::make_shared<AMBURLSchemeHandler>(controller);
        configuration->setURLSchemeHandler(m_schemeHandler, *scheme);
    }

    // The new view takes the placeholder's frame. Once m_engineWebView points at it,
    // platformWebView works and updateSettings can apply view-level settings.
    auto webView = platform::Backend::current().createWebView(m_engineWebView->frame(), configuration);
    webView->setUIDelegate(m_uiDelegate);
    webView->setInspectable(settings->ambrelBoolSettingForKey("InspectableWebview", true));
    if (auto userAgent = textSetting(*settings, "OverrideUserAgent"))
        webView->setCustomUserAgent(userAgent);
    webView->setNavigationDelegate(std::static_pointer_cast<platform::NavigationDelegate>(self));
    m_engineWebView = webView;

    updateSettings(*settings);

    platform::log("AMBWebViewEngine will reload WKWebView if required on resume");
    // The callback captures this without ownership, so it relies on m_engineSubscriptions going
    // away with the engine.
    m_engineSubscriptions.add(platform::ApplicationWillEnterForegroundNotification, nullptr,
        [this](const platform::Notification&) { onAppWillEnterForeground(); });
    platform::log("Using WKWebView");
}

// Returns null when the web folder is not in the bundle or the loopback server fails to start. In
// that case no media script is injected and mediaURL stays empty.
std::optional<std::string> AMBWebViewEngine::startMediaRoute(const AMBViewController& controller)
{
    // The media player cannot read the app scheme, and reads files only where
    // the web process's sandbox lets it; js/ambrel.js points media at this route.
    auto webFolder = platform::Bundle::mainBundle()->pathForResource(controller.wwwFolderName());
    if (!webFolder)
        return std::nullopt;
    m_mediaServer = platform::LoopbackFileServer::start(*webFolder);
    if (!m_mediaServer)
        return std::nullopt;
    // The folder as the page's own URLs spell it, so the runtime can tell
    // which media lie inside.
    std::string root = m_assetsURL ? *m_assetsURL + "/" : platform::URL::fileURLWithPath(*webFolder, true).absoluteString();
    // dump writes each value as a quoted JSON string, so quotes or backslashes in the URL or path
    // are escaped in the script.
    return "window.AMB_MEDIA_URL = " + Value(m_mediaServer->baseURL()).dump() + "; window.AMB_MEDIA_ROOT = " + Value(root).dump() + ";";
}

std::optional<std::string> AMBWebViewEngine::mediaURL() const
{
    return m_mediaServer ? std::optional<std::string>(m_mediaServer->baseURL()) : std::nullopt;
}

void AMBWebViewEngine::dispose()
{
    // The media server stops before the base class disposes the plugin.
    m_mediaServer.reset();
    AMBPlugin::dispose();
}

std::shared_ptr<platform::WebViewConfiguration> AMBWebViewEngine::createConfigurationFromSettings(const AMBSettings* settings)
{
    // This copies the pointer, so a configuration supplied at creation receives these settings
    // itself. Only without one is a new configuration made with the shared process pool.
    auto configuration = m_configuration;
    if (!configuration) {
        configuration = std::make_shared<platform::WebViewConfiguration>();
        configuration->processPool = AMBWebViewProcessPoolFactory::sharedFactory().sharedProcessPool();
    }
    // With no settings the configuration keeps all its existing values.
    if (!settings || settings->empty())
        return configuration;

    configuration->allowsInlineMediaPlayback = settings->ambrelBoolSettingForKey("AllowInlineMediaPlayback", false);

    auto mediaTypes = textSetting(*settings, "MediaTypesRequiringUserActionForPlayback");
    // An absent setting compares unequal to every literal. It reaches the last branch too, logs
    // the invalid-value line, and uses All.
    if (mediaTypes == "none")
        configuration->mediaTypesRequiringUserActionForPlayback = platform::MediaTypes::None;
    else if (mediaTypes == "audio")
        configuration->mediaTypesRequiringUserActionForPlayback = platform::MediaTypes::Audio;
    else if (mediaTypes == "video")
        configuration->mediaTypesRequiringUserActionForPlayback = platform::MediaTypes::Video;
    else {
        if (mediaTypes != "all")
            platform::log("Invalid \"MediaTypesRequiringUserActionForPlayback\" was detected. Fallback to default value of \"all\" types.");
        configuration->mediaTypesRequiringUserActionForPlayback = platform::MediaTypes::All;
    }

    configuration->suppressesIncrementalRendering = settings->ambrelBoolSettingForKey("SuppressesIncrementalRendering", false);
    bool airPlay = settings->ambrelBoolSettingForKey("MediaPlaybackAllowsAirPlay", true);
    // AllowsAirPlayForMediaPlayback, when present, overrides MediaPlaybackAllowsAirPlay. Both
    // default to true.
    if (settings->ambrelSettingForKey("AllowsAirPlayForMediaPlayback"))
        airPlay = settings->ambrelBoolSettingForKey("AllowsAirPlayForMediaPlayback", true);
    configuration->allowsAirPlayForMediaPlayback = airPlay;

    // An override replaces the whole user agent on the web view, so the append is used only
    // without one. An app name "X" with append "Foo" gives "X Foo".
    if (!textSetting(*settings, "OverrideUserAgent")) {
        if (auto append = textSetting(*settings, "AppendUserAgent"))
            configuration->applicationNameForUserAgent = configuration->applicationNameForUserAgent + " " + *append;
    }
    auto contentMode = textSetting(*settings, "PreferredContentMode");
    // Any other value leaves the content mode unchanged.
    if (contentMode == "mobile")
        configuration->preferredContentMode = platform::ContentMode::Mobile;
    else if (contentMode == "desktop")
        configuration->preferredContentMode = platform::ContentMode::Desktop;
    configuration->limitsNavigationsToAppBoundDomains = settings->ambrelBoolSettingForKey("LimitsNavigationsToAppBoundDomains", false);
    return configuration;
}

void AMBWebViewEngine::updateSettings(const AMBSettings& settings)
{
    auto webView = platformWebView();
    if (!webView)
        return;
    // Font size defaults to 0 when unset.
    webView->setMinimumFontSize(settings.ambrelFloatSettingForKey("MinimumFontSize", 0.0));
    auto scroll = webView->scrollSettings();
    // This setting can only turn bouncing off; the scroll view's current values stand otherwise.
    if (settings.ambrelBoolSettingForKey("DisallowOverscroll", false)) {
        scroll.bounces = false;
        scroll.alwaysBounceVertical = false;
        scroll.alwaysBounceHorizontal = false;
    }
    // Deceleration is fast only for exactly "fast"; anything else, including absence, sets normal.
    scroll.fastDeceleration = textSetting(settings, "WKWebViewDecelerationSpeed") == "fast";
    webView->setScrollSettings(scroll);
    webView->setAllowsBackForwardNavigationGestures(settings.ambrelBoolSettingForKey("AllowBackForwardNavigationGestures", false));
    webView->setAllowsLinkPreview(settings.ambrelBoolSettingForKey("Allow3DTouchLinkPreview", true));
}

// Each key is handled on its own. Missing keys and values that do not cast to the expected type
// are skipped.
void AMBWebViewEngine::updateWithInfo(const std::map<std::string, std::any>& info)
{
    auto webView = platformWebView();
    if (!webView)
        return;
    // Values of the wrong kind are ignored, in the order of the keys below.
    if (auto it = info.find("kAMBWebViewEngineScriptMessageHandlers"); it != info.end()) {
        if (const auto* handlers = std::any_cast<std::map<std::string, std::shared_ptr<platform::ScriptMessageHandler>>>(&it->second)) {
            // Null handlers in the map are skipped; the rest are added under their map names.
            for (const auto& [name, handler] : *handlers)
                if (handler)
                    webView->configuration()->userContentController->addScriptMessageHandler(handler, name);
        }
    }
    if (auto it = info.find("kAMBWebViewEngineWKNavigationDelegate"); it != info.end()) {
        if (const auto* delegate = std::any_cast<std::shared_ptr<platform::NavigationDelegate>>(&it->second))
            webView->setNavigationDelegate(*delegate);
    }
    if (auto it = info.find("kAMBWebViewEngineWKUIDelegate"); it != info.end()) {
        if (const auto* delegate = std::any_cast<std::shared_ptr<platform::UIDelegate>>(&it->second))
            webView->setUIDelegate(*delegate);
    }
    if (auto it = info.find("kAMBWebViewEngineWebViewPreferences"); it != info.end()) {
        if (const auto* preferences = std::any_cast<AMBSettings>(&it->second))
            updateSettings(*preferences);
    }
}

bool AMBWebViewEngine::canLoadRequest(const URLRequest&) const
{
    // File URLs load through loadFileURL, which every web view here offers.
    return true;
}

// Non-file URLs load as they are. Under the file scheme, a file loads with read access to its own
// folder. Otherwise it is rewritten onto the assets URL.
void AMBWebViewEngine::loadRequest(const URLRequest& request)
{
    auto webView = platformWebView();
    if (!webView)
        return;
    if (!canLoadRequest(request)) {
        loadHTMLString("<!doctype html><title>Error</title><div style='font-size:2em'>   <p>The WebView engine '" + className()
                + "' is unable to load the request: " + request.url.absoluteString()
                + "</p>   <p>Most likely the cause of the error is that the loading of file urls is not supported in iOS "
                + operatingSystemVersion() + ".</p></div>",
            std::nullopt);
        return;
    }
    const platform::URL& url = request.url;
    // Everything below handles file URLs only.
    if (!url.isFileURL()) {
        webView->loadRequest(request);
        return;
    }
    if (m_ambIsFileScheme) {
        webView->loadFileURL(url, url.URLByDeletingLastPathComponent());
        return;
    }

    // Served through the app scheme: the start page keeps its own name, any
    // other file is addressed by its path.
    auto controller = viewController();
    auto delegate = commandDelegate();
    std::optional<std::string> startFilePath;
    // The start page is resolved to a file path, so a request for that exact file can be
    // recognised.
    if (controller && delegate)
        if (auto start = platform::URL::parse(controller->startPage()))
            startFilePath = delegate->pathForResource(start->path());
    auto assets = platform::URL::parse(*m_assetsURL);
    std::optional<platform::URL> rewritten;
    if (startFilePath && url.path() == *startFilePath)
        rewritten = platform::URL::parse(*m_assetsURL + "/" + controller->startPage());
    else if (assets)
        rewritten = assets->URLByAppendingPathComponent(url.path());
    if (rewritten && url.query())
        rewritten = rewritten->resolve("?" + *url.query());
    if (rewritten && url.fragment())
        rewritten = rewritten->resolve("#" + *url.fragment());
    if (rewritten)
        webView->loadRequest(URLRequest(*rewritten));
}

void AMBWebViewEngine::loadHTMLString(const std::string& html, const std::optional<platform::URL>& baseURL)
{
    if (auto webView = platformWebView())
        webView->loadHTMLString(html, baseURL);
}

void AMBWebViewEngine::evaluateJavaScript(const std::string& script, EvaluationCompletion completion)
{
    if (auto webView = platformWebView())
        webView->evaluateJavaScript(script, std::move(completion));
}

std::optional<platform::URL> AMBWebViewEngine::URL() const
{
    auto webView = platformWebView();
    return webView ? webView->url() : std::nullopt;
}

void AMBWebViewEngine::allowsBackForwardNavigationGestures(const AMBCommandRef& command)
{
    // A missing argument defaults to false.
    Value value = command->argumentAtIndex(0, false);
    // A nonzero number or boolean true allows the gestures; strings and other values turn them
    // off.
    bool allow = value.is_number() ? value.get<double>() != 0 : value.is_boolean() && value.get<bool>();
    if (auto webView = platformWebView())
        webView->setAllowsBackForwardNavigationGestures(allow);
}

void AMBWebViewEngine::didReceiveScriptMessage(platform::UserContentController&, const platform::ScriptMessage& message)
{
    // Messages under any other name are ignored.
    if (message.name != "ambrel")
        return;
    auto controller = viewController();
    auto queue = controller ? controller->commandQueue() : nullptr;
    auto command = AMBInvokedUrlCommand::commandFromJson(message.body);
    // A body that does not parse into a command, a missing queue, or a refused execute is each
    // logged with the message body.
    if (!command || !queue || !queue->execute(command))
        platform::log("FAILED pluginJSON = " + AMBCommandLogText(message.body));
}

void AMBWebViewEngine::decidePolicyForNavigationAction(platform::WebView&, const platform::NavigationAction& action,
    DecisionHandler decisionHandler)
{
    // anyAnswered records whether any plugin took part, so the defaults below apply only when none
    // did.
    bool anyAnswered = false;
    bool allow = false;
    if (auto controller = viewController()) {
        // A copy: a plugin may register another while deciding.
        auto plugins = controller->pluginObjects();
        // Handlers are asked in the map's order. The first refusal stops the loop and cancels; if
        // all allow, the navigation is allowed.
        for (const auto& [name, plugin] : plugins) {
            auto handler = std::dynamic_pointer_cast<AMBNavigationPolicyHandler>(plugin);
            if (!handler)
                continue;
            anyAnswered = true;
            allow = handler->shouldOverrideLoadWithRequest(action.request, action.navigationType);
            if (!allow)
                break;
        }
    }
    if (anyAnswered) {
        decisionHandler(allow ? NavigationActionPolicy::Allow : NavigationActionPolicy::Cancel);
        return;
    }
    // The app scheme serves the same web folder as file URLs do, so its
    // pages load even when config.xml names no navigation filter.
    if (defaultResourcePolicyForURL(action.request.url) || isAppSchemeURL(action.request.url)) {
        decisionHandler(NavigationActionPolicy::Allow);
        return;
    }
    // A URL nobody allows is announced with AMBPluginHandleOpenURLNotification and kept out of the
    // web view.
    platform::NotificationCenter::defaultCenter().post(AMBPluginHandleOpenURLNotification, nullptr, action.request.url);
    decisionHandler(NavigationActionPolicy::Cancel);
}

bool AMBWebViewEngine::isAppSchemeURL(const platform::URL& url) const
{
    auto controller = viewController();
    // Without a controller or an app scheme, no URL counts as the app scheme.
    auto scheme = controller ? controller->appScheme() : std::nullopt;
    return scheme && url.schemeIs(*scheme);
}

void AMBWebViewEngine::didStartProvisionalNavigation(platform::WebView& webView)
{
    // A reset is announced as each navigation starts, with the web view as sender.
    platform::NotificationCenter::defaultCenter().post(AMBPluginResetNotification, &webView, webView.shared_from_this());
}

void AMBWebViewEngine::didFinishNavigation(platform::WebView& webView)
{
    // AMBHandleOpenURL waits on this notification before passing a stored URL to the page.
    platform::NotificationCenter::defaultCenter().post(AMBPageDidLoadNotification, &webView, webView.shared_from_this());
}

void AMBWebViewEngine::didFailProvisionalNavigation(platform::WebView& webView, const platform::Error& error)
{
    didFailNavigation(webView, error);
}

void AMBWebViewEngine::didFailNavigation(platform::WebView& webView, const platform::Error& error)
{
    // The same message goes to the log and into the error page's query.
    std::string message = "Failed to load webpage with error: " + error.localizedDescription;
    platform::log(message);
    auto controller = viewController();
    auto errorURL = controller ? controller->errorURL() : std::nullopt;
    if (!errorURL)
        return;
    // For errorURL error.html and message "Failed … X", the target is error.html?error= followed
    // by the percent-encoded message. A URL that does not resolve loads nothing.
    auto target = errorURL->resolve("?error=" + platform::percentEncode(message, platform::URLCharacterSet::URLFragmentAllowed));
    if (!target)
        return;
    platform::log(target->absoluteString());
    webView.loadRequest(URLRequest(*target));
}

void AMBWebViewEngine::webContentProcessDidTerminate(platform::WebView& webView)
{
    // A terminated content process leaves the view blank, so it reloads the current page.
    webView.reload();
}

bool AMBWebViewEngine::shouldReloadWebView()
{
    auto webView = platformWebView();
    // Without a web view, both values are null, which makes the answer a reload.
    return shouldReloadWebView(webView ? webView->url() : std::nullopt, webView ? webView->title() : std::nullopt);
}

bool AMBWebViewEngine::shouldReloadWebView(const std::optional<platform::URL>& location, const std::optional<std::string>& title)
{
    // A missing title always reloads. Otherwise a reload happens only at exactly "about:blank",
    // even when the title is present.
    bool reload = !title || (location && location->absoluteString() == "about:blank");
    platform::log("AMBWebViewEngine shouldReloadWebView::");
    platform::log("AMBWebViewEngine shouldReloadWebView title: " + title.value_or("(null)"));
    platform::log("AMBWebViewEngine shouldReloadWebView location: " + (location ? location->absoluteString() : std::string("(null)")));
    platform::log(std::string("AMBWebViewEngine shouldReloadWebView reload: ") + (reload ? "1" : "0"));
    return reload;
}

void AMBWebViewEngine::onAppWillEnterForeground()
{
    // Runs on each return to the foreground, through the subscription added in pluginInitialize.
    if (!shouldReloadWebView())
        return;
    platform::log("AMBWebViewEngine reloading!");
    if (auto webView = platformWebView())
        webView->reload();
}
