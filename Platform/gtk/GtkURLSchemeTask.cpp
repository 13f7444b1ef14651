/*
 * Serves custom URL schemes for WebKitGTK. startSchemeRequest finds the handler for the requesting
 * web view, turns the WebKit request into a URLRequest, creates a GtkURLSchemeTask, records it
 * with the web view and starts the handler. A task moves from Waiting to Responding when the
 * handler gives a response, at which point WebKit receives a streaming body, and it ends as
 * Finished or Stopped, with didEnd removing it from its web view's list. A toggle reference on the
 * WebKit request tells the task when WebKit has let go, so the handler is stopped on a later
 * main-loop turn.
 */
#include "Platform/gtk/GtkURLSchemeTask.h"

#include <libsoup/soup.h>

#include "Platform/Log.h"
#include "Platform/MainLoop.h"
#include "Platform/URLProtocolRegistry.h"
#include "Platform/gtk/CallbackGuard.h"
#include "Platform/gtk/GtkWebView.h"
#include "Platform/gtk/SchemeBodyStream.h"

namespace platform::gtk {

namespace {

void finishWithError(WebKitURISchemeRequest* request, GQuark domain, int code, const std::string& message)
{
    // WebKit is only lent the GError, so it is freed here after finishing the request.
    GError* error = g_error_new_literal(domain, code, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

std::optional<URLRequest> urlRequestFor(WebKitURISchemeRequest* request)
{
    auto url = URL::parse(webkit_uri_scheme_request_get_uri(request));
    if (!url)
        return std::nullopt;
    URLRequest urlRequest(*url);
    if (const char* method = webkit_uri_scheme_request_get_http_method(request))
        urlRequest.httpMethod = method;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        // A header name seen twice becomes one field with its values joined by ", ", e.g. "Accept:
        // a" and "Accept: b" give "a, b".
        soup_message_headers_foreach(headers, [](const char* name, const char* value, gpointer fields) {
            auto& map = *static_cast<std::map<std::string, std::string>*>(fields);
            auto [it, added] = map.emplace(name, value);
            if (!added)
                it->second += std::string(", ") + value;
        }, &urlRequest.headers);
    }
    return urlRequest;
}

} // namespace

void startSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
    guardCallback("URL scheme request", [&] {
        // Null when the WebKit view was not made by GtkWebView::create or its GtkWebView is gone;
        // the handler is then null too and the request fails below.
        auto webView = GtkWebView::fromWebKitWebView(webkit_uri_scheme_request_get_web_view(request));
        std::string scheme = webkit_uri_scheme_request_get_scheme(request);
        // Looked up now, not when the scheme was registered: a process-wide
        // protocol may have come, been replaced or gone since.
        auto handler = webView ? urlSchemeHandlerFor(*webView->configuration(), scheme) : nullptr;
        if (!handler) {
            // Schemes are registered per context and never taken back, so a
            // web view can ask for a scheme nothing serves for it.
            finishWithError(request, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL,
                "No handler for the URL scheme \"" + scheme + "\"");
            return;
        }
        auto urlRequest = urlRequestFor(request);
        if (!urlRequest) {
            finishWithError(request, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "The URL cannot be parsed");
            return;
        }
        // create takes a toggle reference on the request, so from here the task tracks the
        // request's lifetime; it holds the web view and handler only weakly.
        auto task = GtkURLSchemeTask::create(request, std::move(*urlRequest), webView, handler);
        // Only the process-wide protocol the shared registry returns for this scheme gets the
        // automatic Access-Control-Allow-Origin grant; a configuration's own handler sets its
        // headers itself.
        if (handler == URLProtocolRegistry::shared().handlerForScheme(scheme))
            if (auto origin = processWideProtocolReadableBy(*webView->configuration(), task->request()))
                task->allowReadingByOrigin(*origin);
        // Recorded before the handler starts, because a handler may finish or fail inside
        // startURLSchemeTask, and didEnd then removes the task from this list.
        webView->didStartSchemeTask(task);
        try {
            handler->startURLSchemeTask(*webView, task);
        } catch (const std::exception& error) {
            log(std::string("URL scheme handler failed: ") + error.what());
            // A throwing handler becomes a failed load; if the handler had already ended the task,
            // didFailWithError returns without effect.
            task->didFailWithError({ "AmbrelURLSchemeError", 1, error.what() });
        }
    });
}

std::shared_ptr<GtkURLSchemeTask> GtkURLSchemeTask::create(WebKitURISchemeRequest* request, URLRequest urlRequest,
    std::weak_ptr<GtkWebView> webView, std::weak_ptr<URLSchemeHandler> handler)
{
    // Built with new because the constructor is private, which keeps every task owned by a
    // shared_ptr; holdRequest must come after this, since weak_from_this is empty until a
    // shared_ptr owns the object.
    std::shared_ptr<GtkURLSchemeTask> task(new GtkURLSchemeTask(std::move(urlRequest), std::move(webView), std::move(handler)));
    task->holdRequest(request);
    return task;
}

GtkURLSchemeTask::GtkURLSchemeTask(URLRequest urlRequest, std::weak_ptr<GtkWebView> webView, std::weak_ptr<URLSchemeHandler> handler)
    : m_request(std::move(urlRequest))
    , m_webView(std::move(webView))
    , m_handler(std::move(handler))
{
}

GtkURLSchemeTask::~GtkURLSchemeTask()
{
    releaseRequest();
}

void GtkURLSchemeTask::holdRequest(WebKitURISchemeRequest* request)
{
    m_schemeRequest = request;
    // The weak pointer lives on the heap because onToggle receives only a raw gpointer; it finds
    // the task without keeping it alive, and releaseRequest deletes it.
    m_toggleData = new std::weak_ptr<GtkURLSchemeTask>(weak_from_this());
    g_object_add_toggle_ref(G_OBJECT(request), onToggle, m_toggleData);
}

void GtkURLSchemeTask::releaseRequest()
{
    if (!m_schemeRequest)
        return;
    auto* request = std::exchange(m_schemeRequest, nullptr);
    auto* data = std::exchange(m_toggleData, nullptr);
    // The data pointer must be the one given to g_object_add_toggle_ref for GLib to find this
    // toggle reference; removing it drops the task's reference to the request.
    g_object_remove_toggle_ref(G_OBJECT(request), onToggle, data);
    delete data;
}

void GtkURLSchemeTask::onToggle(gpointer data, GObject*, gboolean isLastReference)
{
    // GLib passes isLastReference as true when the toggle reference is the only one left, meaning
    // WebKit has released all of its own.
    if (!isLastReference)
        return;
    // Inside WebKit's own unref: look at it on a later turn.
    MainLoop::post([weakTask = *static_cast<std::weak_ptr<GtkURLSchemeTask>*>(data)] {
        if (auto task = weakTask.lock())
            task->webKitDroppedRequest();
    });
}

void GtkURLSchemeTask::didEnd(State state)
{
    m_state = state;
    // The caller holds the task, so it outlives its web view's reference.
    if (auto webView = m_webView.lock())
        webView->schemeTaskDidEnd(*this);
}

void GtkURLSchemeTask::webKitDroppedRequest()
{
    // WebKit may have taken the request up again (it reads the body under
    // references of its own) since the notification was posted.
    if (!m_schemeRequest || G_OBJECT(m_schemeRequest)->ref_count > 1)
        return;
    releaseRequest();
    if (!isActive())
        return;
    // Keeps the task alive after didEnd drops the web view's reference to it, and gives the
    // handler the pointer it is told to stop.
    auto self = shared_from_this();
    didEnd(State::Stopped);
    auto webView = m_webView.lock();
    auto handler = m_handler.lock();
    if (webView && handler)
        guardCallback("stopURLSchemeTask", [&] { handler->stopURLSchemeTask(*webView, self); });
}

// Sets the state directly instead of calling didEnd, because the web view's destructor has already
// moved its task list out.
void GtkURLSchemeTask::stopForClosingWebView(WebView& webView)
{
    releaseRequest();
    if (!isActive())
        return;
    m_state = State::Stopped;
    if (auto handler = m_handler.lock()) {
        auto self = shared_from_this();
        guardCallback("stopURLSchemeTask", [&] { handler->stopURLSchemeTask(webView, self); });
    }
}

void GtkURLSchemeTask::didReceiveResponse(const URLResponse& response)
{
    // A missing request means WebKit dropped it or the web view closed, both of which leave the
    // state Stopped, so such late answers are dropped without a log.
    if (m_state != State::Waiting || !m_schemeRequest) {
        if (m_state != State::Stopped)
            log("URL scheme task: a response came twice or after the task ended; it is ignored");
        return;
    }
    m_state = State::Responding;
    // The stream is empty when WebKit receives it; didReceiveData appends to it and WebKit reads
    // as data comes, so the request is finished long before the body is.
    m_body = GObjectPtr<GInputStream>::adopt(schemeBodyStreamNew());
    auto answer = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(m_body.get(), response.expectedContentLength >= 0 ? response.expectedContentLength : -1));
    std::string contentType = response.mimeType;
    if (!contentType.empty() && response.textEncodingName)
        contentType += "; charset=" + *response.textEncodingName;
    if (!contentType.empty())
        webkit_uri_scheme_response_set_content_type(answer.get(), contentType.c_str());
    // WebKit answers every scheme request as HTTP: a plain response
    // becomes status 200 without header fields.
    if (response.statusCode) {
        auto status = guint(*response.statusCode);
        // E.g. status 404 is sent with the phrase soup gives for it, "Not Found".
        webkit_uri_scheme_response_set_status(answer.get(), status, soup_status_get_phrase(status));
    }
    // The handler's header fields are sent only with a response that has a status code; without
    // one, only the origin grant, if any, is added.
    if (response.statusCode || m_readableBy) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        if (response.statusCode)
            for (const auto& [name, value] : response.headerFields)
                soup_message_headers_append(headers, name.c_str(), value.c_str());
        // The handler's own grant, if it gave one, stands.
        if (m_readableBy && !soup_message_headers_get_one(headers, "Access-Control-Allow-Origin"))
            soup_message_headers_append(headers, "Access-Control-Allow-Origin", m_readableBy->c_str());
        webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
    }
    // From here WebKit reads the body from m_body; the handler's later calls only feed or end that
    // stream.
    webkit_uri_scheme_request_finish_with_response(m_schemeRequest, answer.get());
}

void GtkURLSchemeTask::didReceiveData(const std::uint8_t* data, size_t size)
{
    if (m_state != State::Responding) {
        if (m_state == State::Waiting)
            log("URL scheme task: data came before the response; it is ignored");
        return;
    }
    // Bytes stay buffered in the stream until WebKit reads them; notifyWhenBufferedBelow lets a
    // handler pace itself against that buffer.
    schemeBodyStreamAppend(m_body.get(), data, size);
}

void GtkURLSchemeTask::notifyWhenBufferedBelow(size_t bytes, std::function<void()> callback)
{
    // Only a body being read can hold data back.
    if (m_state != State::Responding) {
        // Called at once when there is no body to fill, including after the task ended, so a
        // handler waiting for room is not left waiting.
        callback();
        return;
    }
    schemeBodyStreamNotifyWhenBufferedBelow(m_body.get(), bytes, std::move(callback));
}

void GtkURLSchemeTask::didFinish()
{
    if (m_state == State::Waiting) {
        // A finish without a response would leave the page waiting forever.
        log("URL scheme task: finished without a response; the load fails");
        didFailWithError({ "AmbrelURLSchemeError", 2, "The scheme handler finished without a response" });
        return;
    }
    if (m_state != State::Responding)
        return;
    schemeBodyStreamFinish(m_body.get());
    // Finishing the stream lets WebKit's reads reach the end of the body; the task then leaves its
    // web view's list.
    didEnd(State::Finished);
}

void GtkURLSchemeTask::didFailWithError(const Error& error)
{
    if (m_state == State::Finished || m_state == State::Stopped)
        return;
    // An empty description becomes a generic message, so the error WebKit reports always has text.
    std::string message = error.localizedDescription.empty() ? "The scheme handler failed" : error.localizedDescription;
    if (m_state == State::Responding) {
        // WebKit is reading the body: its next read fails, and WebKit ends
        // the request with that failure.
        schemeBodyStreamFail(m_body.get(), message);
    } else if (m_schemeRequest) {
        // An empty domain falls back to the same default domain name used for the task's own
        // errors.
        GQuark domain = g_quark_from_string(error.domain.empty() ? "AmbrelURLSchemeError" : error.domain.c_str());
        finishWithError(m_schemeRequest, domain, int(error.code), message);
    }
    // The task ends as Finished in both branches, so later answers from the handler are ignored.
    didEnd(State::Finished);
}

} // namespace platform::gtk
