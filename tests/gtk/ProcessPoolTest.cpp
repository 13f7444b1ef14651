/*
 * Covers two process-level behaviours: which folders a process pool lets into the web-process
 * sandbox and when it stops taking them, and loading a page from a file URL together with a script
 * beside it.
 */
#include "gtk/GtkTestSupport.h"

#include "Platform/Log.h"
#include "support/TemporaryFolder.h"

namespace gtktest {
namespace {

using platform::gtk::GtkProcessPool;

TEST(ProcessPoolTest, SandboxFoldersAreTakenOnlyBeforeTheFirstWebViewAndNeverForbiddenOnes)
{
    TemporaryFolder folder;
    auto pool = std::make_shared<GtkProcessPool>(GtkProcessPool::Options { {}, true });
    platform::LogCapture capture;
    // A fresh temporary folder is accepted while the pool has no web views.
    EXPECT_TRUE(pool->addPathToSandbox(folder.path(), true));
    for (const char* forbidden : { "/", "/proc/self", "relative/path", "/home" })
        EXPECT_FALSE(pool->addPathToSandbox(forbidden, true)) << forbidden;
    EXPECT_FALSE(pool->addPathToSandbox(g_get_home_dir(), true));

    auto configuration = std::make_shared<platform::WebViewConfiguration>();
    configuration->processPool = pool;
    auto webView = platform::Backend::current().createWebView({ 0, 0, 100, 100 }, configuration);
    // Loading the page starts the web processes; after that, the pool refuses every addition,
    // including a folder it accepted before, and logs the reason once.
    webView->loadHTMLString("<p>hi</p>", std::nullopt);
    // WebKit ends the program for a folder added after its processes start.
    EXPECT_FALSE(pool->addPathToSandbox(folder.path(), true));
    EXPECT_EQ(capture.count("the pool already has web views"), 1u);
}

class FileLoadTest : public WebViewTest { };

TEST_F(FileLoadTest, AFilePageLoadsWithItsScriptsAndSiblingFiles)
{
    TemporaryFolder folder;
    folder.write("app/lib/helper.js", "window.helperLoaded = true;");
    std::string page = folder.write("app/index.html", R"(<title>file page</title><script src="lib/helper.js"></script>
        <script>window.webkit.messageHandlers.test.postMessage([location.protocol, window.helperLoaded === true]);</script>)");
    createWebView();
    // The second URL is the folder the page may read; it contains lib/helper.js, so the script
    // loads and the page posts ["file:", true].
    webView->loadFileURL(platform::URL::fileURLWithPath(page), platform::URL::fileURLWithPath(folder.path() + "/app", true));
    EXPECT_EQ(nextMessage(), Value::parse(R"(["file:",true])"));
    EXPECT_TRUE(webView->url()->isFileURL());
}

} // namespace
} // namespace gtktest
