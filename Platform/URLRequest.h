#pragma once

#include <map>
#include <optional>
#include <string>

#include "Platform/URL.h"

namespace platform {

/// A request for a URL, as web views and the host pass them around.
struct URLRequest {
    enum class CachePolicy {
        UseProtocolCachePolicy,
        ReloadIgnoringLocalCacheData,
        ReturnCacheDataElseLoad,
        ReturnCacheDataDontLoad,
    };

    explicit URLRequest(URL requestURL, CachePolicy policy = CachePolicy::UseProtocolCachePolicy, double timeout = 60)
        : url(std::move(requestURL))
        , cachePolicy(policy)
        , timeoutInterval(timeout)
    {
    }

    URL url;
    /// The URL of the top-level document the request loads into; equal to
    /// `url` for a top-level navigation, another URL for a frame's.
    std::optional<URL> mainDocumentURL;
    CachePolicy cachePolicy;
    /// Seconds.
    double timeoutInterval;
    std::string httpMethod = "GET";
    std::map<std::string, std::string> headers;
};

} // namespace platform
