#pragma once

#include <stdexcept>
#include <string>

/// A configuration the host cannot start with (config.xml missing or not
/// well-formed). The message is the exact log line. Thrown only by library
/// calls made from ordinary code, never through a C callback or the bridge;
/// the host program catches it and ends with AMBFatalConfigurationError.
class AMBConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Logs the message as one line and ends the process with a failure status,
/// without running static destructors: other threads may still be running
/// when start-up fails.
[[noreturn]] void AMBFatalConfigurationError(const std::string& message);
