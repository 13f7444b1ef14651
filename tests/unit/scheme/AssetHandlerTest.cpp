/*
 * Checks that a ZPHAssetHandler serves files only for the scheme it was built with, from a base
 * path that can be swapped at run time, and that stopping one of its tasks is only logged. The
 * fixture writes two sibling folders and builds the handler on the first. It registers that one
 * handler for two schemes on a headless web view, and get fetches a URL and waits for its answer.
 */
#include <gtest/gtest.h>

#include "Platform/Log.h"
#include "Platform/MainLoop.h"
#include "Platform/headless/HeadlessWebView.h"
#include "ZPHAssetHandler.h"
#include "support/TemporaryFolder.h"

using platform::headless::HeadlessWebView;

class AssetHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder.write("first/index.html", "first");
        folder.write("first/app.css", "a{}");
        folder.write("second/index.html", "second");
        // The handler is built for "zephra"; the test expects requests on the other scheme it is
        // registered for, "app", to get 404.
        handler = std::make_shared<ZPHAssetHandler>(folder.path() + "/first", "zephra");
        auto configuration = std::make_shared<platform::WebViewConfiguration>();
        configuration->setURLSchemeHandler(handler, "zephra");
        configuration->setURLSchemeHandler(handler, "app");
        webView = std::make_shared<HeadlessWebView>(platform::Rect {}, configuration);
    }

    // Both checks are EXPECT rather than ASSERT, so a timeout or a missing response is reported
    // with the URL and the task is still returned.
    std::shared_ptr<platform::headless::HeadlessSchemeTask> get(const std::string& url)
    {
        auto task = webView->fetch(*platform::URL::parse(url));
        EXPECT_TRUE(task->waitUntilDone()) << url;
        EXPECT_TRUE(task->response()) << url;
        return task;
    }

    TemporaryFolder folder;
    std::shared_ptr<ZPHAssetHandler> handler;
    std::shared_ptr<HeadlessWebView> webView;
};

TEST_F(AssetHandlerTest, ServesItsSchemeFromTheCurrentBasePath)
{
    EXPECT_EQ(get("zephra://localhost")->body(), "first");
    EXPECT_EQ(get("zephra://localhost/some/route")->body(), "first");
    EXPECT_EQ(get("zephra://localhost/app.css")->response()->mimeType, "text/css");
    // An encoded slash must not let the path climb out of the base folder into its sibling
    // "second".
    EXPECT_EQ(get("zephra://localhost/..%2fsecond/index.html")->response()->statusCode, 404);
    EXPECT_EQ(get("app://localhost/index.html")->response()->statusCode, 404);

    // The new base path takes effect for the next request without rebuilding the handler or the
    // web view.
    handler->setAssetPath(folder.path() + "/second");
    auto task = get("zephra://localhost/index.html");
    EXPECT_EQ(task->response()->statusCode, 200);
    EXPECT_EQ(task->body(), "second");

    // Without a base path nothing is served, rather than the file system's root.
    handler->setAssetPath("");
    EXPECT_EQ(get("zephra://localhost")->response()->statusCode, 404);
}

TEST_F(AssetHandlerTest, StopIsLogged)
{
    platform::LogCapture log;
    auto task = webView->fetch(*platform::URL::parse("zephra://localhost/index.html"));
    webView->stopTask(task);
    EXPECT_TRUE(log.contains("stop"));
    // Runs the loop for 50 ms with a predicate that never holds, so anything the handler might
    // still send after the stop has time to arrive and be recorded.
    platform::MainLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(task->protocolErrors().empty());
    EXPECT_FALSE(task->response());
}
