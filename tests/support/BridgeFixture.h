/*
 * Wires a view controller to a FakeWebViewEngine so bridge tests run without a real web view.
 * TearDown releases the controller and then drains the main loop, so work posted during a test
 * does not run in the next one. waitForScripts runs the loop until the engine has seen enough
 * evaluated scripts.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "AMBCommandDelegate.h"
#include "AMBCommandQueue.h"
#include "AMBViewController.h"
#include "FakeWebViewEngine.h"
#include "Platform/MainLoop.h"

/// A controller with a fake engine, for tests that drive the bridge headless.
class BridgeFixture : public testing::Test {
protected:
    void SetUp() override
    {
        controller = AMBViewController::create();
        engine = std::make_shared<FakeWebViewEngine>();
        controller->setWebViewEngine(engine);
    }

    void TearDown() override
    {
        controller.reset();
        platform::MainLoop::drain();
    }

    void mapService(const std::string& service, const std::string& className)
    {
        // The whole map is read, changed and set back, so earlier mappings stay in place.
        auto map = controller->pluginsMap();
        map[service] = className;
        controller->setPluginsMap(map);
    }

    /// Runs the main loop until the engine has evaluated `count` scripts.
    bool waitForScripts(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return platform::MainLoop::runUntil([&] { return engine->scripts.size() >= count; }, timeout);
    }

    AMBCommandQueue& queue() { return *controller->commandQueue(); }
    AMBCommandDelegate& delegate() { return *controller->commandDelegate(); }

    std::shared_ptr<AMBViewController> controller;
    std::shared_ptr<FakeWebViewEngine> engine;
};
