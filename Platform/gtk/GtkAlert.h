#pragma once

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

} // namespace platform::gtk
