/*
 * Shared fixture for the scheme handler tests. SetUp installs the headless backend and writes a
 * bundle whose www folder holds the start page, with one file outside it. It then wires an
 * AMBViewController into an AMBURLSchemeHandler registered for two schemes on a headless web view.
 * TearDown drops the view before the controller and drains the main loop, so work queued by their
 * teardown runs inside this test, then restores the main bundle path.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AMBURLSchemeHandler.h"
#include "AMBViewController.h"
#include "Platform/Bundle.h"
#include "Platform/MainLoop.h"
#include "Platform/headless/HeadlessBackend.h"
#include "Platform/headless/HeadlessWebView.h"
#include "support/TemporaryFolder.h"

/// A bundle with a web folder, a controller serving it through the app
/// scheme, and a headless web view with the handler registered.
class SchemeFixture : public testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::install();
        bundle.write("www/index.html", "<h1>start</h1>");
        // Lies beside www, not inside it, so the path-escape cases can check that it is never
        // served.
        bundle.write("secret.txt", "outside the web folder");
        platform::Bundle::setMainBundlePath(bundle.path());

        controller = AMBViewController::create();
        controller->setWwwFolderName("www");
        controller->setStartPage("index.html");
        // The controller serves "app"; "other" is registered on the view as well, so tests can
        // check that a second scheme reads nothing.
        controller->setAppScheme("app");
        handler = std::make_shared<AMBURLSchemeHandler>(controller);
        auto configuration = std::make_shared<platform::WebViewConfiguration>();
        configuration->setURLSchemeHandler(handler, "app");
        configuration->setURLSchemeHandler(handler, "other");
        webView = std::make_shared<platform::headless::HeadlessWebView>(platform::Rect {}, configuration);
    }

    void TearDown() override
    {
        webView.reset();
        controller.reset();
        platform::MainLoop::drain();
        // Resets the global bundle path so one test's temporary folder is not used by the next.
        platform::Bundle::setMainBundlePath(".");
    }

    /// Fetches the URL and waits for the answer.
    std::shared_ptr<platform::headless::HeadlessSchemeTask> get(const std::string& url,
        std::map<std::string, std::string> headers = {})
    {
        auto parsed = platform::URL::parse(url);
        EXPECT_TRUE(parsed) << url;
        platform::URLRequest request(*parsed);
        // Headers go through with whatever letter case the caller gives; the range tests send a
        // lowercase "range".
        request.headers = std::move(headers);
        auto task = webView->fetch(request);
        EXPECT_TRUE(task->waitUntilDone()) << url;
        // Any callback the handler made out of order fails the calling test here, not just the
        // tests that look for protocol errors.
        EXPECT_EQ(task->protocolErrors(), std::vector<std::string>()) << url;
        return task;
    }

    TemporaryFolder bundle;
    std::shared_ptr<AMBViewController> controller;
    std::shared_ptr<AMBURLSchemeHandler> handler;
    std::shared_ptr<platform::headless::HeadlessWebView> webView;
};

using HeaderFields = std::map<std::string, std::string>;

inline HeaderFields plainHeaders(const std::string& mimeType)
{
    // The two headers every HTTP-style answer carries; the range tests add their own on top of
    // these.
    return { { "Content-Type", mimeType }, { "Cache-Control", "no-cache" } };
}
