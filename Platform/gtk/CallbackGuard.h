#pragma once

#include <exception>
#include <string>

#include "Platform/Log.h"

namespace platform::gtk {

/// Runs host code from a GLib or WebKit callback. An exception must not
/// unwind through C frames, so it ends here as a log line naming the place.
template<typename Function>
void guardCallback(const char* where, Function&& function) noexcept
{
    try {
        function();
    } catch (const std::exception& error) {
        log(std::string(where) + ": unexpected exception: " + error.what());
    } catch (...) {
        log(std::string(where) + ": unexpected exception");
    }
}

} // namespace platform::gtk
