/*
 * Logs the message, flushes all stdio streams because _Exit drops buffered output, then exits.
 */
#include "AMBConfigurationError.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/Log.h"

void AMBFatalConfigurationError(const std::string& message)
{
    platform::log(message);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}
