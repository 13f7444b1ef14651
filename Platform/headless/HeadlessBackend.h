#pragma once

namespace platform::headless {

/// Installs the headless backend: plain views, HeadlessWebView web views,
/// process pools that hold nothing, and the HeadlessAlerts presenter.
void install();

} // namespace platform::headless
