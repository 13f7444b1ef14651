#pragma once

#include "AMBPlugin.h"

/// Writes the page's log lines to the host's log.
class AMBLogger : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;
    std::string className() const override { return "AMBLogger"; }
    const AMBActionTable& actions() const override;

    void logLevel(const AMBCommandRef& command);
};
