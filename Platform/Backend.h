#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Alert.h"
#include "Platform/Geometry.h"

namespace platform {

class ProcessPool;
class View;
class WebView;
struct WebViewConfiguration;

/// The factories of the platform backend in use: the headless one for tests
/// or the GTK/WebKitGTK one for the real program. Installed once where the
/// program (or a test) starts; nothing else knows which backend runs.
struct Backend {
    std::function<std::shared_ptr<View>(Rect frame)> createView;
    /// A view showing the image file scaled to fit inside it, centred, with
    /// its aspect ratio kept.
    std::function<std::shared_ptr<View>(Rect frame, const std::string& imagePath)> createImageView;
    std::function<std::shared_ptr<WebView>(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)> createWebView;
    std::function<std::shared_ptr<ProcessPool>()> createProcessPool;
    /// Shows a modal alert over the application's window.
    std::function<void(const AlertRequest& request, AlertCompletion completion)> presentAlert;

    static const Backend& current();
    static void install(Backend backend);
};

} // namespace platform
