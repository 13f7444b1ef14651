#pragma once

#include <array>
#include <string>

/// Status codes of a reply; the numbers are part of the wire format.
enum AMBCommandStatus : unsigned {
    AMBCommandStatus_NO_RESULT = 0,
    AMBCommandStatus_OK = 1,
    AMBCommandStatus_CLASS_NOT_FOUND_EXCEPTION = 2,
    AMBCommandStatus_ILLEGAL_ACCESS_EXCEPTION = 3,
    AMBCommandStatus_INSTANTIATION_EXCEPTION = 4,
    AMBCommandStatus_MALFORMED_URL_EXCEPTION = 5,
    AMBCommandStatus_IO_EXCEPTION = 6,
    AMBCommandStatus_INVALID_ACTION = 7,
    AMBCommandStatus_JSON_EXCEPTION = 8,
    AMBCommandStatus_ERROR = 9,
};

/// The descriptions of the ten statuses, indexed by status value.
const std::array<std::string, 10>& org_orlam_ambrel_CommandStatusMsgs();
