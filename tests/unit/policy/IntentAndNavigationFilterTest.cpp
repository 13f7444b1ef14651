/*
 * Tests AMBIntentAndNavigationFilter, a plugin that reads allow-navigation and allow-intent
 * entries from the bundle's config.xml when registered with the controller. For each request it
 * decides whether the web view loads it, or hands it to the URL opener. The fixture replaces the
 * global URL opener with a recorder, writes config.xml into a temporary bundle, and resets both
 * globals in TearDown.
 */
#include <gtest/gtest.h>

#include "AMBConfigurationError.h"
#include "AMBIntentAndNavigationFilter.h"
#include "Platform/Application.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"
#include "support/BridgeFixture.h"
#include "support/TemporaryFolder.h"

using platform::URL;
using platform::URLRequest;

namespace {

// The main document defaults to the request's own URL, which marks it as a top-level load. A
// different main document makes it a subframe load.
URLRequest request(const std::string& url, std::optional<std::string> mainDocument = std::nullopt)
{
    URLRequest request(*URL::parse(url));
    request.mainDocumentURL = mainDocument ? URL::parse(*mainDocument) : request.url;
    return request;
}

} // namespace

class IntentAndNavigationFilterTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Every URL sent outside the app is recorded in opened instead of being opened.
        platform::Application::setURLOpener([this](const URL& url) { opened.push_back(url.absoluteString()); });
    }

    void TearDown() override
    {
        platform::Application::setURLOpener(nullptr);
        platform::Bundle::setMainBundlePath(".");
        BridgeFixture::TearDown();
    }

    void writeConfig(const std::string& body)
    {
        bundle.write("config.xml", "<?xml version='1.0'?><widget>" + body + "</widget>");
        platform::Bundle::setMainBundlePath(bundle.path());
    }

    // The configuration is read during registerPlugin, so config.xml must be written before this
    // call.
    std::shared_ptr<AMBIntentAndNavigationFilter> filterWithConfig(const std::string& body)
    {
        writeConfig(body);
        auto filter = std::make_shared<AMBIntentAndNavigationFilter>(engine);
        controller->registerPlugin(filter, "AMBIntentAndNavigationFilter");
        return filter;
    }

    TemporaryFolder bundle;
    std::vector<std::string> opened;
};

TEST_F(IntentAndNavigationFilterTest, ReadsEntriesInOrderAfterTheDefaults)
{
    controller->setAppScheme("app");
    auto filter = filterWithConfig(R"(
        <allow-navigation href="https://a.example/*"/>
        <platform><allow-intent href="tel:*"/></platform>
        <allow-navigation/>
        <allow-intent href="mailto:*"/>)");
    EXPECT_EQ(filter->allowNavigations(), (std::vector<std::string> { "file://", "app://", "https://a.example/*" }));
    EXPECT_EQ(filter->allowIntents(), (std::vector<std::string> { "tel:*", "mailto:*" }));
}

TEST_F(IntentAndNavigationFilterTest, DecisionTable)
{
    auto filter = filterWithConfig(R"(
        <allow-navigation href="https://both.example/*"/>
        <allow-intent href="https://both.example/*"/>
        <allow-intent href="https://out.example/*"/>)");
    struct Case {
        const char* url;
        int type;
        std::optional<std::string> mainDocument;
        bool load;
        bool opened;
    } cases[] = {
        { "file:///bundle/www/index.html", platform::NavigationTypeOther, std::nullopt, true, false },
        { "https://both.example/x", platform::NavigationTypeLinkActivated, std::nullopt, true, false },
        { "https://out.example/x", platform::NavigationTypeLinkActivated, std::nullopt, false, true },
        { "https://out.example/x", platform::NavigationTypeOther, std::nullopt, false, true },
        { "https://out.example/x", platform::NavigationTypeOther, std::string("https://frame.host/"), false, false },
        { "https://out.example/x", platform::NavigationTypeFormSubmitted, std::nullopt, false, false },
        { "https://out.example/x", platform::NavigationTypeBackForward, std::nullopt, false, false },
        { "https://out.example/x", platform::NavigationTypeReload, std::nullopt, false, false },
        { "https://out.example/x", platform::NavigationTypeFormResubmitted, std::nullopt, false, false },
        { "https://nowhere.example/", platform::NavigationTypeLinkActivated, std::nullopt, false, false },
    };
    for (const auto& c : cases) {
        opened.clear();
        platform::LogCapture log;
        EXPECT_EQ(filter->shouldOverrideLoadWithRequest(request(c.url, c.mainDocument), c.type), c.load) << c.url << " " << c.type;
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.url << " " << c.type;
    }
}

TEST_F(IntentAndNavigationFilterTest, RefusalsAreLoggedInternalFirst)
{
    // With an empty configuration nothing matches. A link-activated request logs both refusals,
    // internal first, while NavigationTypeOther logs a single line.
    auto filter = filterWithConfig("");
    {
        platform::LogCapture log;
        EXPECT_FALSE(filter->shouldOverrideLoadWithRequest(request("https://x.example/a"), platform::NavigationTypeLinkActivated));
        EXPECT_EQ(log.lines(), (std::vector<std::string> {
                                   "ERROR Internal navigation rejected - <allow-navigation> not set for url='https://x.example/a'",
                                   "ERROR External navigation rejected - <allow-intent> not set for url='https://x.example/a'",
                               }));
    }
    platform::LogCapture log;
    EXPECT_FALSE(filter->shouldOverrideLoadWithRequest(request("https://x.example/a"), platform::NavigationTypeOther));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(IntentAndNavigationFilterTest, ABrokenConfigurationIsFatal)
{
    // The allow-intent element is never closed, so the XML cannot be parsed.
    bundle.write("config.xml", "<widget><allow-intent href='x'></widget>");
    platform::Bundle::setMainBundlePath(bundle.path());
    auto filter = std::make_shared<AMBIntentAndNavigationFilter>(engine);
    try {
        controller->registerPlugin(filter, "AMBIntentAndNavigationFilter");
        FAIL() << "a parse error must stop start-up";
    } catch (const AMBConfigurationError& error) {
        // rfind from position 0 returns 0 only when the message starts with this prefix; the
        // column number varies.
        EXPECT_EQ(std::string(error.what()).rfind("config.xml parse error line 1 col ", 0), 0u) << error.what();
    }
}

TEST_F(IntentAndNavigationFilterTest, CreatedByNameThroughTheRegistry)
{
    writeConfig(R"(<allow-navigation href="https://a.example/*"/>)");
    // The service is mapped under a lower-case key, and getCommandInstance is given a name that
    // differs only in case.
    mapService("intentandnavigationfilter", "AMBIntentAndNavigationFilter");
    auto filter = std::dynamic_pointer_cast<AMBIntentAndNavigationFilter>(controller->getCommandInstance("IntentAndNavigationFilter"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->allowNavigations().back(), "https://a.example/*");
}
