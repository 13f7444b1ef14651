#pragma once

namespace platform {

/// Application state changes, posted on the default notification center on
/// the main thread by the application shell.
inline constexpr const char ApplicationWillTerminateNotification[] = "ApplicationWillTerminateNotification";
inline constexpr const char ApplicationDidReceiveMemoryWarningNotification[] = "ApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char ApplicationWillResignActiveNotification[] = "ApplicationWillResignActiveNotification";
inline constexpr const char ApplicationDidBecomeActiveNotification[] = "ApplicationDidBecomeActiveNotification";
inline constexpr const char ApplicationWillEnterForegroundNotification[] = "ApplicationWillEnterForegroundNotification";
inline constexpr const char ApplicationDidEnterBackgroundNotification[] = "ApplicationDidEnterBackgroundNotification";

} // namespace platform
