/*
 * Each started task goes to the shared file server with rules built from m_basePath at that
 * moment, so setAssetPath affects only requests started afterwards. Stopping forwards the task to
 * the same server.
 */
#include "ZPHAssetHandler.h"

#include "Platform/Log.h"

ZPHAssetHandler::ZPHAssetHandler(std::string basePath, std::string scheme)
    : m_basePath(std::move(basePath))
    , m_scheme(std::move(scheme))
{
}

void ZPHAssetHandler::startURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task)
{
    m_server->serve(task, AMBSchemeServingRules { m_basePath, m_scheme, "index.html" });
}

void ZPHAssetHandler::stopURLSchemeTask(platform::WebView&, const std::shared_ptr<platform::URLSchemeTask>& task)
{
    platform::log("stop");
    m_server->stop(*task);
}
