#pragma once

#include "AMBPlugin.h"

/// Swallows long presses on the web content when the preferences ask for it.
class AMBGestureHandler : public AMBPlugin {
public:
    using AMBPlugin::AMBPlugin;
    std::string className() const override { return "AMBGestureHandler"; }
    void pluginInitialize() override { applyLongPressFix(); }
    void applyLongPressFix();
};
