#pragma once

#include <memory>
#include <string>

#include "AMBSchemeFileServer.h"
#include "Platform/URLSchemeHandler.h"

/// The alternate engine's scheme handler: serves its own scheme from a base
/// folder that the engine may switch at run time, with "index.html" of that
/// folder for the web application's routes. No plugin takes requests over.
/// Main thread only.
class ZPHAssetHandler : public platform::URLSchemeHandler {
public:
    ZPHAssetHandler(std::string basePath, std::string scheme);

    /// Later requests are served from this folder.
    void setAssetPath(std::string path) { m_basePath = std::move(path); }
    const std::string& basePath() const { return m_basePath; }
    const std::string& scheme() const { return m_scheme; }

    void startURLSchemeTask(platform::WebView& webView, const std::shared_ptr<platform::URLSchemeTask>& task) override;
    void stopURLSchemeTask(platform::WebView& webView, const std::shared_ptr<platform::URLSchemeTask>& task) override;

    static std::string getMimeType(const std::string& pathExtension) { return AMBSchemeFileServer::getMimeType(pathExtension); }
    static bool isMediaExtension(const std::string& pathExtension) { return AMBSchemeFileServer::isMediaExtension(pathExtension); }

private:
    std::string m_basePath;
    std::string m_scheme;
    std::shared_ptr<AMBSchemeFileServer> m_server = std::make_shared<AMBSchemeFileServer>();
};
