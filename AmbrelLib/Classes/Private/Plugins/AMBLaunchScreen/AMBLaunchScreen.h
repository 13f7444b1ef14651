#pragma once

#include "AMBPlugin.h"

/// Lets the page fade the launch view in and out.
class AMBLaunchScreen : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;
    std::string className() const override { return "AMBLaunchScreen"; }
    const AMBActionTable& actions() const override;

    void show(const AMBCommandRef& command);
    void hide(const AMBCommandRef& command);
};
