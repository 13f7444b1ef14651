/*
 * Gives the page one action, logLevel, which writes a level and message from the page to the host
 * log.
 */
#include "AMBLogger.h"

#include "Platform/Log.h"

const AMBActionTable& AMBLogger::actions() const
{
    static const auto table = AMBActionTable::of<AMBLogger>({ { "logLevel", &AMBLogger::logLevel } });
    return table;
}

void AMBLogger::logLevel(const AMBCommandRef& command)
{
    // Non-string arguments are written as their JSON text. A missing argument defaults to "".
    auto text = [](const platform::Value& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
    std::string level = text(command->argumentAtIndex(0, ""));
    std::string message = text(command->argumentAtIndex(1, ""));
    // Level "LOG" prints the bare message; "WARN" with "x" prints "WARN: x".
    platform::log(level == "LOG" ? message : level + ": " + message);
}
