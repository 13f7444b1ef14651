#pragma once

#include "Platform/gtk/GtkProcessPool.h"

namespace platform::gtk {

/// Installs the GTK4 + WebKitGTK 6.0 factories into platform::Backend. Call
/// it after gtk_init(), before any view exists. Every pool made through the
/// backend gets the given options (the folders its web processes may read).
void install(const GtkProcessPool::Options& poolOptions = {});

} // namespace platform::gtk
