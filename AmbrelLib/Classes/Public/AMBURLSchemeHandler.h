#pragma once

#include <map>
#include <memory>
#include <string>

#include "AMBSchemeFileServer.h"
#include "Platform/URLSchemeHandler.h"

class AMBPlugin;
class AMBViewController;

/// The built-in engine's app-scheme handler: serves the web folder of the
/// view controller, with its start page for the web application's own
/// routes, after offering each request to the plugins that implement
/// AMBSchemeTaskHandler. Main thread only.
class AMBURLSchemeHandler : public platform::URLSchemeHandler {
public:
    explicit AMBURLSchemeHandler(std::weak_ptr<AMBViewController> viewController);

    void startURLSchemeTask(platform::WebView& webView, const std::shared_ptr<platform::URLSchemeTask>& task) override;
    /// Tells the plugin that took the task, or stops serving its file.
    void stopURLSchemeTask(platform::WebView& webView, const std::shared_ptr<platform::URLSchemeTask>& task) override;

    static std::string getMimeType(const std::string& pathExtension) { return AMBSchemeFileServer::getMimeType(pathExtension); }
    static bool isMediaExtension(const std::string& pathExtension) { return AMBSchemeFileServer::isMediaExtension(pathExtension); }

    std::shared_ptr<AMBViewController> viewController() const { return m_viewController.lock(); }
    /// The plugin last offered a request: the one that took it, or the last
    /// one asked when none did.
    std::shared_ptr<AMBPlugin> schemePlugin() const { return m_schemePlugin.lock(); }

private:
    /// True when a plugin took the task.
    bool offerToPlugins(AMBViewController& viewController, const std::shared_ptr<platform::URLSchemeTask>& task);

    std::weak_ptr<AMBViewController> m_viewController;
    // Weak: the engine is a plugin too, and it owns this handler.
    std::weak_ptr<AMBPlugin> m_schemePlugin;
    std::shared_ptr<AMBSchemeFileServer> m_server = std::make_shared<AMBSchemeFileServer>();
    /// The plugin that took each task still in the web view's hands, so a
    /// stop reaches the plugin answering that task.
    std::map<std::weak_ptr<platform::URLSchemeTask>, std::weak_ptr<AMBPlugin>, std::owner_less<>> m_takenTasks;
};
