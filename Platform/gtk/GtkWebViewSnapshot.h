#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Error.h"

namespace platform::gtk {

class GtkWebView;

/// Saves what the web view shows (its visible area, as WebKit renders it) as
/// a PNG file. The completion runs on the main thread with nothing on
/// success, or the error (a failed snapshot, a file that cannot be written).
void saveWebViewSnapshot(GtkWebView& webView, const std::string& pngPath,
    std::function<void(std::optional<Error>)> completion);

} // namespace platform::gtk
