#pragma once

/// Notifications of the runtime, posted on the default notification center on
/// the main thread.

/// Sender: the engine's web view. A main-frame navigation has finished.
inline constexpr const char AMBPageDidLoadNotification[] = "AMBPageDidLoadNotification";
/// Sender: the engine's web view. A main-frame navigation has started.
inline constexpr const char AMBPluginResetNotification[] = "AMBPluginResetNotification";
/// Object: the URL to open (platform::URL).
inline constexpr const char AMBPluginHandleOpenURLNotification[] = "AMBPluginHandleOpenURLNotification";
/// Object: a dictionary with "url" and, when known, "sourceApplication" and "annotation".
inline constexpr const char AMBPluginHandleOpenURLWithAppSourceAndAnnotationNotification[] = "AMBPluginHandleOpenURLWithAppSourceAndAnnotationNotification";
inline constexpr const char AMBViewWillAppearNotification[] = "AMBViewWillAppearNotification";
inline constexpr const char AMBViewDidAppearNotification[] = "AMBViewDidAppearNotification";
inline constexpr const char AMBViewWillDisappearNotification[] = "AMBViewWillDisappearNotification";
inline constexpr const char AMBViewDidDisappearNotification[] = "AMBViewDidDisappearNotification";
inline constexpr const char AMBViewWillLayoutSubviewsNotification[] = "AMBViewWillLayoutSubviewsNotification";
inline constexpr const char AMBViewDidLayoutSubviewsNotification[] = "AMBViewDidLayoutSubviewsNotification";
/// Object: the new size.
inline constexpr const char AMBViewWillTransitionToSizeNotification[] = "AMBViewWillTransitionToSizeNotification";
