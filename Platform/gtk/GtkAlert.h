#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "Platform/Alert.h"

namespace platform::gtk {

/// Shows a modal alert window over the active window (or the first visible
/// one): the title, the message, the text field when asked for, and the
/// buttons in order. The completion runs once, with the button pressed and
/// the field's text; closing the window otherwise (Escape, the window
/// manager) answers as the last button, which is the cancelling one in the
/// host's alerts. With no buttons given there is one "OK". Returns the
/// alert's window.
GtkWindow* presentAlert(const AlertRequest& request, AlertCompletion completion);

/// Answers the most recently shown alert still open as if `text` had been
/// typed into its field (when it has one and a text is given) and the button
/// at `buttonIndex` pressed, so a scripted run needs no pointer. False when
/// no alert is open or it has no such button.
bool answerLatestAlert(size_t buttonIndex, const std::optional<std::string>& text);

} // namespace platform::gtk
