/*
 * Checks the bundle identifier with GIO's application-id validator and substitutes the fallback
 * identifier when the check fails.
 */
#include "Platform/ApplicationIdentifier.h"

#include <gio/gio.h>

namespace platform {

std::string applicationIdentifier(const std::string& bundleIdentifier)
{
    return g_application_id_is_valid(bundleIdentifier.c_str()) ? bundleIdentifier : kFallbackApplicationIdentifier;
}

} // namespace platform
