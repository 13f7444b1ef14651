/*
 * Descriptions of the ten statuses, built once on first call and indexed by status value.
 */
#include "AMBCommandStatus.h"

const std::array<std::string, 10>& org_orlam_ambrel_CommandStatusMsgs()
{
    static const std::array<std::string, 10> messages = {
        "No result", "OK", "Class not found", "Illegal access", "Instantiation error",
        "Malformed url", "IO error", "Invalid action", "JSON error", "Error",
    };
    return messages;
}
