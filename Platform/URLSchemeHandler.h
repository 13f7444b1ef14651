#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Error.h"
#include "Platform/URLRequest.h"

namespace platform {

class WebView;

/// The head of an answer to a scheme request. With a status code it is an
/// HTTP response (status and header fields); without one a plain response,
/// which carries only the type and the length.
struct URLResponse {
    URL url;
    std::string mimeType;
    /// -1 when unknown.
    std::int64_t expectedContentLength = -1;
    std::optional<std::string> textEncodingName;
    std::optional<int> statusCode;
    std::map<std::string, std::string> headerFields;

    bool isHTTP() const { return statusCode.has_value(); }
};

/// One request a web view hands to a scheme handler. The handler answers
/// with a response, then any number of data chunks, then finish (or a
/// failure). Answers may be given later, from the main thread.
class URLSchemeTask {
public:
    virtual ~URLSchemeTask() = default;
    virtual const URLRequest& request() const = 0;
    virtual void didReceiveResponse(const URLResponse& response) = 0;
    virtual void didReceiveData(const std::uint8_t* data, size_t size) = 0;
    virtual void didFinish() = 0;
    virtual void didFailWithError(const Error& error) = 0;

    /// Calls `callback` on the main thread once fewer than `bytes` of the
    /// data handed over wait for the web view to read them (at once when
    /// that is so already, or when the task has ended). A handler streaming
    /// a large body waits for it before reading on, so a slow reader costs
    /// it little memory. GTK: the body waits in the stream WebKit reads.
    /// Headless: nothing waits, so the call is at once.
    virtual void notifyWhenBufferedBelow(size_t bytes, std::function<void()> callback)
    {
        (void)bytes;
        callback();
    }
};

/// Serves a custom URL scheme for the web views of a configuration.
class URLSchemeHandler {
public:
    virtual ~URLSchemeHandler() = default;
    virtual void startURLSchemeTask(WebView& webView, const std::shared_ptr<URLSchemeTask>& task) = 0;
    /// The web view no longer wants the answer (the page went away).
    virtual void stopURLSchemeTask(WebView& webView, const std::shared_ptr<URLSchemeTask>& task) = 0;
};

} // namespace platform
