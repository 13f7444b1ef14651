/*
 * Fills a Backend with factory lambdas for the headless types and hands it to Backend::install.
 * Each lambda makes a fresh object per call, and alert presentation goes to the HeadlessAlerts
 * queue.
 */
#include "Platform/headless/HeadlessBackend.h"

#include "Platform/Backend.h"
#include "Platform/headless/HeadlessAlerts.h"
#include "Platform/headless/HeadlessImageView.h"
#include "Platform/headless/HeadlessWebView.h"

namespace platform::headless {

void install()
{
    Backend backend;
    // Plain views are the base View itself, with no widget behind them.
    backend.createView = [](Rect frame) { return std::make_shared<View>(frame); };
    backend.createImageView = [](Rect frame, const std::string& imagePath) -> std::shared_ptr<View> {
        return std::make_shared<HeadlessImageView>(frame, imagePath);
    };
    backend.createWebView = [](Rect frame, std::shared_ptr<WebViewConfiguration> configuration) -> std::shared_ptr<WebView> {
        return std::make_shared<HeadlessWebView>(frame, std::move(configuration));
    };
    // Pools are default-constructed ProcessPool objects.
    backend.createProcessPool = [] { return std::make_shared<ProcessPool>(); };
    backend.presentAlert = [](const AlertRequest& request, AlertCompletion completion) {
        HeadlessAlerts::present(request, std::move(completion));
    };
    Backend::install(std::move(backend));
}

} // namespace platform::headless
