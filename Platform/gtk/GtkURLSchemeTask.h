#pragma once

#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "Platform/URLSchemeHandler.h"
#include "Platform/gtk/GObjectPtr.h"

namespace platform::gtk {

class GtkWebView;

/// The WebKitWebContext callback of every registered scheme: hands the
/// request to the scheme handler of the requesting web view's configuration,
/// or to the process-wide one of the scheme.
void startSchemeRequest(WebKitURISchemeRequest* request, gpointer);

/// One scheme request as a URLSchemeTask. The body is streamed: the response
/// is handed to WebKit at once with a stream that WebKit reads while the
/// handler appends data, so a large or slow body is never held whole.
///
/// WebKit says nothing when it drops a request it no longer wants, so the
/// task holds the request by a toggle reference: when WebKit lets go of its
/// own references before the handler finished, the handler is told with
/// stopURLSchemeTask on a later turn of the main loop. Answers after a stop
/// are ignored. Main thread only.
class GtkURLSchemeTask final : public URLSchemeTask, public std::enable_shared_from_this<GtkURLSchemeTask> {
public:
    static std::shared_ptr<GtkURLSchemeTask> create(WebKitURISchemeRequest* request, URLRequest urlRequest,
        std::weak_ptr<GtkWebView> webView, std::weak_ptr<URLSchemeHandler> handler);
    ~GtkURLSchemeTask() override;
    GtkURLSchemeTask(const GtkURLSchemeTask&) = delete;
    GtkURLSchemeTask& operator=(const GtkURLSchemeTask&) = delete;

    const URLRequest& request() const override { return m_request; }
    void didReceiveResponse(const URLResponse& response) override;
    void didReceiveData(const std::uint8_t* data, size_t size) override;
    void didFinish() override;
    void didFailWithError(const Error& error) override;
    void notifyWhenBufferedBelow(size_t bytes, std::function<void()> callback) override;

    /// The handler has not finished or failed, and no stop came.
    bool isActive() const { return m_state == State::Waiting || m_state == State::Responding; }
    /// The answer will carry an "Access-Control-Allow-Origin" field for
    /// the origin unless the handler gives one.
    void allowReadingByOrigin(std::string origin) { m_readableBy = std::move(origin); }
    /// The task's web view is going away: an unfinished task is stopped and
    /// its handler told now, while the web view can still be named.
    void stopForClosingWebView(WebView& webView);

private:
    enum class State { Waiting, Responding, Finished, Stopped };

    GtkURLSchemeTask(URLRequest urlRequest, std::weak_ptr<GtkWebView> webView, std::weak_ptr<URLSchemeHandler> handler);
    void holdRequest(WebKitURISchemeRequest* request);
    void releaseRequest();
    void webKitDroppedRequest();
    void didEnd(State state);
    static void onToggle(gpointer data, GObject*, gboolean isLastReference);

    URLRequest m_request;
    std::weak_ptr<GtkWebView> m_webView;
    std::weak_ptr<URLSchemeHandler> m_handler;
    WebKitURISchemeRequest* m_schemeRequest = nullptr;
    std::weak_ptr<GtkURLSchemeTask>* m_toggleData = nullptr;
    GObjectPtr<GInputStream> m_body;
    State m_state = State::Waiting;
    std::optional<std::string> m_readableBy;
};

} // namespace platform::gtk
