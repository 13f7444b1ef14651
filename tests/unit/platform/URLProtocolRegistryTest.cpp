/*
 * Tests the process-wide URLProtocolRegistry that maps custom URL schemes to handlers. Web views
 * consult it at request time, after their configuration's own handlers. NamedHandler answers with
 * its name or leaves a task pending, and counts start and stop calls. The fixture makes web views
 * whose configuration serves "app", and loads URLs through HeadlessWebView. Because the registry
 * is shared, every test removes its "regtest" schemes in TearDown.
 */
#include <gtest/gtest.h>

#include "Platform/Log.h"
#include "Platform/URLProtocolRegistry.h"
#include "Platform/headless/HeadlessWebView.h"

using platform::URL;
using platform::URLProtocolRegistry;
using platform::URLSchemeHandler;
using platform::URLSchemeTask;
using platform::headless::HeadlessWebView;

namespace {

/// Answers every request with its own name, or keeps it unanswered.
class NamedHandler : public URLSchemeHandler {
public:
    // With answers false, a task is started but never answered, so it stays running until
    // stopTask.
    explicit NamedHandler(std::string name, bool answers = true)
        : m_name(std::move(name))
        , m_answers(answers)
    {
    }

    void startURLSchemeTask(platform::WebView&, const std::shared_ptr<URLSchemeTask>& task) override
    {
        ++started;
        if (!m_answers)
            return;
        // The response says text/plain with status 200 and a length equal to the name's size, so
        // the body is exactly the name.
        task->didReceiveResponse({ task->request().url, "text/plain", std::int64_t(m_name.size()), std::nullopt, 200, {} });
        task->didReceiveData(reinterpret_cast<const std::uint8_t*>(m_name.data()), m_name.size());
        task->didFinish();
    }
    void stopURLSchemeTask(platform::WebView&, const std::shared_ptr<URLSchemeTask>&) override { ++stopped; }

    // Tests read these counts to see which handler received start and stop calls.
    int started = 0;
    int stopped = 0;

private:
    std::string m_name;
    bool m_answers;
};

class RecordingObserver : public URLProtocolRegistry::Observer {
public:
    // Collects each scheme the registry reports, in order.
    void urlProtocolRegistered(const std::string& scheme) override { schemes.push_back(scheme); }
    std::vector<std::string> schemes;
};

class URLProtocolRegistryTest : public testing::Test {
protected:
    // unregisterProtocol needs the handler that is currently registered, so it is looked up per
    // scheme. Schemes without the prefix, such as "app", are removed by the test that added them.
    void TearDown() override
    {
        // The registry lives for the whole program: leave nothing behind.
        for (const auto& scheme : registry().schemes())
            if (scheme.starts_with("regtest"))
                registry().unregisterProtocol(scheme, *registry().handlerForScheme(scheme));
    }

    static URLProtocolRegistry& registry() { return URLProtocolRegistry::shared(); }

    /// What a web view of the configuration gets for the URL: the body, or
    /// the error code when the load failed.
    static std::string load(HeadlessWebView& webView, const std::string& url)
    {
        auto task = webView.fetch(*URL::parse(url));
        if (task->error())
            return "error " + std::to_string(task->error()->code);
        return task->body();
    }

    // Each web view's configuration has its own "app" handler answering "configuration". This lets
    // a test show that it takes precedence over a registry handler for the same scheme.
    std::shared_ptr<HeadlessWebView> makeWebView()
    {
        auto configuration = std::make_shared<platform::WebViewConfiguration>();
        configuration->setURLSchemeHandler(appHandler, "app");
        return std::make_shared<HeadlessWebView>(platform::Rect {}, configuration);
    }

    std::shared_ptr<NamedHandler> appHandler = std::make_shared<NamedHandler>("configuration");
};

TEST_F(URLProtocolRegistryTest, AcceptsSchemesCaseInsensitivelyAndRefusesWhatIsNoCustomScheme)
{
    auto handler = std::make_shared<NamedHandler>("global");
    // The scheme is stored in lower case, and lookups in any case find it. schemes() lists it
    // exactly once.
    EXPECT_TRUE(registry().registerProtocol("RegTest-A.b+c", handler));
    EXPECT_EQ(registry().handlerForScheme("regtest-a.b+c"), handler);
    EXPECT_EQ(registry().handlerForScheme("REGTEST-A.B+C"), handler);
    auto schemes = registry().schemes();
    EXPECT_EQ(std::count(schemes.begin(), schemes.end(), "regtest-a.b+c"), 1);

    struct Case {
        const char* scheme;
        bool hasHandler;
    };
    // Refused: empty, starting with a digit, containing a space or colon, built-in schemes in any
    // case, and a null handler. Each attempt must log once and leave no handler behind.
    const Case refused[] = { { "", true }, { "1regtest", true }, { "regtest b", true }, { "regtest:", true }, { "http", true },
        { "FILE", true }, { "blob", true }, { "regtest-null", false } };
    for (const auto& c : refused) {
        platform::LogCapture capture;
        EXPECT_FALSE(registry().registerProtocol(c.scheme, c.hasHandler ? handler : nullptr)) << c.scheme;
        EXPECT_EQ(capture.count("Cannot register a URL protocol"), 1u) << c.scheme;
        EXPECT_EQ(registry().handlerForScheme(c.scheme), nullptr) << c.scheme;
    }
}

TEST_F(URLProtocolRegistryTest, WebViewsUseTheRegistryAtRequestTimeAfterTheirOwnHandlers)
{
    // Made before anything is registered, as a page shown before a plugin
    // starts.
    auto webView = makeWebView();
    // No handler serves the scheme yet, so the load fails with error code -1002.
    EXPECT_EQ(load(*webView, "regtest://localhost/a"), "error -1002");

    auto global = std::make_shared<NamedHandler>("global");
    // The web view already exists, yet the next load succeeds. This shows the registry is read per
    // request, not copied into the web view.
    ASSERT_TRUE(registry().registerProtocol("regtest", global));
    ASSERT_TRUE(registry().registerProtocol("app", std::make_shared<NamedHandler>("global app")));
    EXPECT_EQ(load(*webView, "regtest://localhost/a"), "global");
    EXPECT_EQ(load(*webView, "REGTEST://localhost/a"), "global");
    // The configuration's own handler wins.
    EXPECT_EQ(load(*webView, "app://localhost/a"), "configuration");
    // Built-in schemes are never served by handlers.
    EXPECT_EQ(load(*webView, "http://localhost/a"), "error -1002");

    ASSERT_TRUE(registry().unregisterProtocol("regtest", *global));
    EXPECT_EQ(load(*webView, "regtest://localhost/a"), "error -1002");
    // "app" lacks the "regtest" prefix that TearDown removes, so it is cleaned up here.
    ASSERT_TRUE(registry().unregisterProtocol("app", *registry().handlerForScheme("app")));
}

TEST_F(URLProtocolRegistryTest, ReplacingKeepsRunningTasksWithTheirHandlerAndOnlyTheRegisteredHandlerUnregisters)
{
    auto first = std::make_shared<NamedHandler>("first", false);
    auto second = std::make_shared<NamedHandler>("second");
    auto webView = makeWebView();
    ASSERT_TRUE(registry().registerProtocol("regtest", first));
    // first never answers, so this task is still running when second replaces first.
    auto running = webView->fetch(*URL::parse("regtest://localhost/slow"));
    ASSERT_TRUE(registry().registerProtocol("RegTest", second));
    EXPECT_EQ(load(*webView, "regtest://localhost/a"), "second");

    // Stopping reaches the handler that started the task, not the one now registered.
    webView->stopTask(running);
    EXPECT_EQ(first->stopped, 1);
    EXPECT_EQ(second->stopped, 0);

    // The replaced handler's owner cannot take its successor away.
    EXPECT_FALSE(registry().unregisterProtocol("regtest", *first));
    EXPECT_EQ(load(*webView, "regtest://localhost/a"), "second");
    // The handler matches, but the scheme is not registered, so this fails.
    EXPECT_FALSE(registry().unregisterProtocol("regtest-other", *second));
    EXPECT_TRUE(registry().unregisterProtocol("REGTEST", *second));
    // second was already removed, so a repeat call returns false and the scheme has no handler.
    EXPECT_FALSE(registry().unregisterProtocol("regtest", *second));
    EXPECT_EQ(registry().handlerForScheme("regtest"), nullptr);
}

TEST_F(URLProtocolRegistryTest, OnlyPagesTheHostServesMayReadProcessWideProtocolsAcrossOrigins)
{
    ASSERT_TRUE(registry().registerProtocol("regtest", std::make_shared<NamedHandler>("global")));
    auto webView = makeWebView();
    struct Case {
        std::map<std::string, std::string> headers;
        std::optional<std::string> readableBy;
    };
    // The Origin header name is matched in any case, and the result is the origin as written.
    // Origins whose scheme the configuration or registry serves are readable. Web, file, "null",
    // unserved schemes and a Referer alone give nullopt.
    const Case cases[] = {
        { { { "Origin", "app://localhost" } }, "app://localhost" },
        { { { "origin", "APP://localhost:8080" } }, "APP://localhost:8080" },
        { { { "Origin", "regtest://localhost" } }, "regtest://localhost" },
        { { { "Origin", "https://example.com" } }, std::nullopt },
        { { { "Origin", "file://" } }, std::nullopt },
        { { { "Origin", "null" } }, std::nullopt },
        { { { "Origin", "unserved://localhost" } }, std::nullopt },
        { { { "Referer", "app://localhost/index.html" } }, std::nullopt },
    };
    for (const auto& c : cases) {
        platform::URLRequest request(*URL::parse("regtest://localhost/a"));
        request.headers = c.headers;
        EXPECT_EQ(platform::processWideProtocolReadableBy(*webView->configuration(), request), c.readableBy)
            << c.headers.begin()->second;
    }
}

TEST_F(URLProtocolRegistryTest, ObserversHearEveryRegistrationInLowerCaseWhileTheyLive)
{
    auto observer = std::make_shared<RecordingObserver>();
    registry().addObserver(observer);
    auto handler = std::make_shared<NamedHandler>("global");
    // Re-registering the same scheme notifies again. The refused "http" does not, and "RegTest" is
    // reported in lower case.
    registry().registerProtocol("RegTest", handler);
    registry().registerProtocol("regtest", handler);
    registry().registerProtocol("http", handler);
    EXPECT_EQ(observer->schemes, (std::vector<std::string> { "regtest", "regtest" }));

    // A gone observer is skipped, not called.
    observer.reset();
    // Registration still succeeds once the observer is destroyed.
    EXPECT_TRUE(registry().registerProtocol("regtest-later", handler));
}

} // namespace
