#pragma once

#include <optional>
#include <string>

#include "Platform/URL.h"
#include "Platform/Value.h"

namespace platform {

/// What the system says about a URL it asks the application to open.
struct OpenURLOptions {
    /// The identifier of the application that asked, when known.
    std::optional<std::string> sourceApplication;
    /// Data that application attached, when it did.
    std::optional<Value> annotation;
};

/// The application's side of start-up and of the system's requests. The
/// application shell calls it on the main thread: willFinishLaunching, then
/// didFinishLaunching once, then openURL for the URL the program was started
/// with and for each URL a later invocation forwards.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool willFinishLaunching() { return true; }
    virtual bool didFinishLaunching() { return true; }
    /// Answers whether the URL was taken; nothing to open answers false.
    virtual bool openURL(const std::optional<URL>& url, const OpenURLOptions& options) = 0;
};

} // namespace platform
