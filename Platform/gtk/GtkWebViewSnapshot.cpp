/*
 * Saves the visible area of a GtkWebView as a PNG file. The path and completion travel to WebKit's
 * asynchronous snapshot call on the heap, and the completion runs once, when the snapshot either
 * fails or is written.
 */
#include "Platform/gtk/GtkWebViewSnapshot.h"

#include <webkit/webkit.h>

#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/GObjectPtr.h"
#include "Platform/gtk/GtkWebView.h"

namespace platform::gtk {

namespace {

struct SnapshotRequest {
    std::string path;
    std::function<void(std::optional<Error>)> completion;
};

void didSnapshot(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes ownership of the request made in saveWebViewSnapshot, so it is freed on every path.
    std::unique_ptr<SnapshotRequest> request(static_cast<SnapshotRequest*>(data));
    GError* error = nullptr;
    auto texture = GObjectPtr<GdkTexture>::adopt(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error));
    std::optional<Error> failure;
    if (!texture)
        failure = Error { "WebKitSnapshotError", error ? error->code : 0, error ? error->message : "no snapshot" };
    else if (!gdk_texture_save_to_png(texture.get(), request->path.c_str()))
        failure = Error { "GdkTexture", 0, "could not write " + request->path };
    g_clear_error(&error);
    // The completion is given nothing on success, or the first failure, snapshot or file, that
    // occurred.
    guardCallback("saveWebViewSnapshot", [&] { request->completion(std::move(failure)); });
}

} // namespace

void saveWebViewSnapshot(GtkWebView& webView, const std::string& pngPath, std::function<void(std::optional<Error>)> completion)
{
    // Freed by didSnapshot, which WebKit calls once; no cancellable is passed, so the snapshot is
    // not cancelled from here.
    auto* request = new SnapshotRequest { pngPath, std::move(completion) };
    webkit_web_view_get_snapshot(webView.webKitWebView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
        nullptr, didSnapshot, request);
}

} // namespace platform::gtk
