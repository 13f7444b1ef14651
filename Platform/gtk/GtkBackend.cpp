/*
 * Fills a platform Backend with factories for GTK-backed views, image views, web views, process
 * pools and alerts, then installs it as the process's backend. Each lambda runs later, whenever
 * the platform layer asks for such an object, not during this call.
 */
#include "Platform/gtk/GtkBackend.h"

#include "Platform/Backend.h"
#include "Platform/gtk/GtkAlert.h"
#include "Platform/gtk/GtkView.h"
#include "Platform/gtk/GtkWebView.h"

namespace platform::gtk {

void install(const GtkProcessPool::Options& poolOptions)
{
    Backend backend;
    backend.createView = [](Rect frame) -> std::shared_ptr<View> { return std::make_shared<GtkView>(frame); };
    // The picture becomes the view's content beneath any subviews, and CONTAIN scales it to fit
    // the frame while keeping its aspect ratio.
    backend.createImageView = [](Rect frame, const std::string& imagePath) -> std::shared_ptr<View> {
        auto view = std::make_shared<GtkView>(frame);
        GtkWidget* picture = gtk_picture_new_for_filename(imagePath.c_str());
        gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_CONTAIN);
        view->setContent(picture);
        return view;
    };
    backend.createWebView = [](Rect frame, std::shared_ptr<WebViewConfiguration> configuration) -> std::shared_ptr<WebView> {
        return GtkWebView::create(frame, std::move(configuration));
    };
    // poolOptions is captured by value, so every pool made later gets the same sandbox folders and
    // ephemeral flag after the caller's Options is gone.
    backend.createProcessPool = [poolOptions]() -> std::shared_ptr<ProcessPool> {
        return std::make_shared<GtkProcessPool>(poolOptions);
    };
    backend.presentAlert = [](const AlertRequest& request, AlertCompletion completion) {
        presentAlert(request, std::move(completion));
    };
    Backend::install(std::move(backend));
}

} // namespace platform::gtk
