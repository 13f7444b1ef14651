#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AMBViewController.h"
#include "AMBWebViewEngine.h"
#include "Platform/Bundle.h"
#include "Platform/MainLoop.h"
#include "Platform/headless/HeadlessWebView.h"
#include "support/TemporaryFolder.h"

/// A real app bundle in a temporary folder and a controller started on it,
/// showing its page in a headless web view.
class HostFixture : public testing::Test {
protected:
    void TearDown() override
    {
        controller.reset();
        platform::MainLoop::drain();
        platform::Bundle::setMainBundlePath(".");
    }

    /// Writes config.xml with the given body inside <widget>, and a start page.
    void writeBundle(const std::string& configBody, const std::string& startPage = "www/index.html")
    {
        bundle.write("config.xml", "<?xml version='1.0'?><widget>" + configBody + "</widget>");
        if (!startPage.empty())
            bundle.write(startPage, "<html><title>t</title></html>");
        platform::Bundle::setMainBundlePath(bundle.path());
    }

    /// Creates the controller and runs its start-up (viewDidLoad).
    void start(const std::function<void(AMBViewController&)>& beforeLoad = {})
    {
        controller = AMBViewController::create();
        if (beforeLoad)
            beforeLoad(*controller);
        controller->view();
    }

    std::shared_ptr<AMBWebViewEngine> engine() const
    {
        return std::dynamic_pointer_cast<AMBWebViewEngine>(controller->webViewEngine());
    }

    std::shared_ptr<platform::headless::HeadlessWebView> webView() const
    {
        return std::dynamic_pointer_cast<platform::headless::HeadlessWebView>(controller->webView());
    }

    TemporaryFolder bundle;
    std::shared_ptr<AMBViewController> controller;
};
