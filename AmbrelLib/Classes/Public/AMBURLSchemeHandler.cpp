/*
 * Answers app-scheme requests. Each request is first offered to the plugins in the view
 * controller's registry, and the first AMBSchemeTaskHandler whose overrideSchemeTask returns true
 * takes it and is remembered in m_takenTasks. Other requests go to the file server, with rules
 * built from the controller's web folder, app scheme and start page. A stop goes to the file
 * server first, then to the plugin that took the task.
 */
#include "AMBURLSchemeHandler.h"

#include <vector>

#include "AMBPlugin.h"
#include "AMBPluginCapabilities.h"
#include "AMBViewController.h"
#include "Platform/Bundle.h"

AMBURLSchemeHandler::AMBURLSchemeHandler(std::weak_ptr<AMBViewController> viewController)
    : m_viewController(std::move(viewController))
{
}

bool AMBURLSchemeHandler::offerToPlugins(AMBViewController& viewController,
    const std::shared_ptr<platform::URLSchemeTask>& task)
{
    // A plugin may register others while it is asked, so the names are
    // taken first and each plugin is fetched from the live registry.
    std::vector<std::string> names;
    for (const auto& [name, plugin] : viewController.pluginObjects())
        names.push_back(name);
    for (const auto& name : names) {
        auto found = viewController.pluginObjects().find(name);
        auto plugin = found == viewController.pluginObjects().end() ? nullptr : found->second;
        // Set before the plugin is asked, so it names the last plugin asked even when none takes
        // the task, or null when that plugin left the registry.
        m_schemePlugin = plugin;
        auto handler = std::dynamic_pointer_cast<AMBSchemeTaskHandler>(plugin);
        if (handler && handler->overrideSchemeTask(task)) {
            // Both sides are weak, so this map keeps neither the task nor the plugin alive.
            m_takenTasks[task] = plugin;
            return true;
        }
    }
    return false;
}

void AMBURLSchemeHandler::startURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task)
{
    // Entries whose task the web view has released are dropped here, on the next request.
    std::erase_if(m_takenTasks, [](const auto& entry) { return entry.first.expired(); });
    AMBSchemeServingRules rules;
    // Without a live controller, no plugin is asked and the rules stay empty; with an empty root,
    // only "/_app_file_" URLs find files.
    if (auto viewController = m_viewController.lock()) {
        if (offerToPlugins(*viewController, task))
            return;
        // A bundle without the web folder gives an empty root.
        rules.root = platform::Bundle::mainBundle()->pathForResource(viewController->wwwFolderName()).value_or("");
        rules.scheme = viewController->appScheme();
        rules.startPage = viewController->startPage();
    }
    m_server->serve(task, rules);
}

void AMBURLSchemeHandler::stopURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task)
{
    // A task the file server is answering was never taken by a plugin, so no plugin needs telling.
    if (m_server->stop(*task))
        return;
    auto taken = m_takenTasks.find(task);
    if (taken == m_takenTasks.end())
        return;
    auto plugin = taken->second.lock();
    // The entry is erased before the plugin is told, so it is gone even when the plugin no longer
    // exists.
    m_takenTasks.erase(taken);
    if (auto handler = std::dynamic_pointer_cast<AMBSchemeTaskHandler>(plugin))
        handler->stopSchemeTask(task);
}
