#pragma once

#include <functional>

#include "AMBAppDelegate.h"

class MainViewController;

/// The app's delegate: its root controller is a MainViewController.
class AppDelegate : public AMBAppDelegate {
public:
    using ControllerSetup = std::function<void(MainViewController&)>;

    /// `setup` sees the controller before its view loads.
    explicit AppDelegate(ControllerSetup setup = {})
        : m_setup(std::move(setup))
    {
    }

    bool didFinishLaunching() override;

private:
    ControllerSetup m_setup;
};
