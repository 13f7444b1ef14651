/*
 * Tests that initialising the file plugin registers the ambfile scheme handler with the shared
 * registry, so a headless web view built before any plugin exists starts serving ambfile URLs.
 * SetUp removes any handler already registered, so each test starts with the scheme unhandled.
 * load fetches a URL, waits for it, and expects no protocol errors.
 */
#include <gtest/gtest.h>

#include "AMBFilesystemURLProtocol.h"
#include "Platform/URLProtocolRegistry.h"
#include "Platform/headless/HeadlessWebView.h"
#include "unit/file/FilePluginFixture.h"

namespace {

using platform::URLProtocolRegistry;

/// A page's web view that knows nothing of "ambfile:" by itself.
class URLProtocolRegistrationTest : public FilePluginFixture {
protected:
    void SetUp() override
    {
        FilePluginFixture::SetUp();
        // Earlier cases of this program initialised file plugins too.
        if (auto handler = registry().handlerForScheme("ambfile"))
            registry().unregisterProtocol("ambfile", *handler);
    }

    static URLProtocolRegistry& registry() { return URLProtocolRegistry::shared(); }

    // Returns the task even after a failed expectation, so callers can still check its response
    // and body.
    std::shared_ptr<platform::headless::HeadlessSchemeTask> load(const std::string& url)
    {
        auto task = webView->fetch(*platform::URL::parse(url));
        EXPECT_TRUE(task->waitUntilDone()) << url;
        EXPECT_EQ(task->protocolErrors(), std::vector<std::string>()) << url;
        return task;
    }

    // Built when the fixture is constructed, before any test calls plugin().
    std::shared_ptr<platform::headless::HeadlessWebView> webView
        = std::make_shared<platform::headless::HeadlessWebView>(platform::Rect {}, nullptr);
};

TEST_F(URLProtocolRegistrationTest, PluginInitialisationServesAmbfileToWebViewsMadeBeforeIt)
{
    writeFile(documentsPath() + "/img/a.png", "PNG DATA");
    auto before = webView->fetch(*platform::URL::parse("ambfile://localhost/persistent/img/a.png"));
    // With no handler registered, the fetch fails.
    ASSERT_TRUE(before->error());

    // Creating the plugin registers the handler; persistent URLs map into documentsPath.
    plugin();
    EXPECT_TRUE(std::dynamic_pointer_cast<AMBFilesystemURLProtocol>(registry().handlerForScheme("ambfile")));
    auto found = load("ambfile://localhost/persistent/img/a.png");
    ASSERT_TRUE(found->response());
    EXPECT_EQ(found->response()->statusCode, 200);
    EXPECT_EQ(found->response()->mimeType, "image/png");
    EXPECT_EQ(found->body(), "PNG DATA");

    // A missing file still gets a response: status 404 with an empty body.
    auto missing = load("ambfile://localhost/persistent/img/missing.png");
    ASSERT_TRUE(missing->response());
    EXPECT_EQ(missing->response()->statusCode, 404);
    EXPECT_EQ(missing->body(), "");
}

TEST_F(URLProtocolRegistrationTest, TheProtocolReadsFromTheFilePluginInitialisedLast)
{
    plugin();
    auto firstProtocol = registry().handlerForScheme("ambfile");
    // Another controller's plugin, whose documents lie elsewhere.
    TemporaryFolder otherContainer;
    // Points the app container at another folder, so the second plugin's persistent files lie
    // under otherContainer/Documents.
    platform::AppContainer::setCurrentRootPath(otherContainer.path());
    writeFile(otherContainer.path() + "/Documents/b.txt", "other");
    auto otherController = AMBViewController::create();
    otherController->setWebViewEngine(std::make_shared<FakeWebViewEngine>());
    auto map = otherController->pluginsMap();
    map["file"] = "AMBFile";
    otherController->setPluginsMap(map);
    ASSERT_TRUE(otherController->getCommandInstance("File"));

    EXPECT_NE(registry().handlerForScheme("ambfile"), firstProtocol);
    // The body comes from the other container, so the registered handler reads through the plugin
    // created last.
    EXPECT_EQ(load("ambfile://localhost/persistent/b.txt")->body(), "other");
}

} // namespace
