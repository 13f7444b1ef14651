/*
 * Checks how the scheme handler lets registered plugins take requests before it serves files.
 * Plugins are asked in class-name order until one's overrideSchemeTask returns true. That plugin
 * then owns the task, and a later stop must reach it even after other plugins were asked.
 * TakingPlugin claims paths under its prefix and records every ask, take and stop; PlainPlugin has
 * no scheme hook.
 */
#include "SchemeTestSupport.h"

#include "AMBPlugin.h"
#include "AMBPluginCapabilities.h"

namespace {

/// Takes the requests under its path prefix and answers nothing itself.
class TakingPlugin : public AMBPlugin, public AMBSchemeTaskHandler {
public:
    TakingPlugin(std::string name, std::string prefix)
        : AMBPlugin({})
        , m_name(std::move(name))
        , m_prefix(std::move(prefix))
    {
    }

    std::string className() const override { return m_name; }

    // Counts every ask, declined ones included, so a test can tell whether an earlier plugin in
    // the order already took the request.
    bool overrideSchemeTask(const std::shared_ptr<platform::URLSchemeTask>& task) override
    {
        ++asked;
        // A plain prefix match on the decoded path, so "/a/" takes "/a/feed.json".
        if (!task->request().url.path().starts_with(m_prefix))
            return false;
        // Holds the task and never answers it, so the request stays pending until it is stopped.
        taken.push_back(task);
        return true;
    }

    void stopSchemeTask(const std::shared_ptr<platform::URLSchemeTask>& task) override { stopped.push_back(task); }

    int asked = 0;
    std::vector<std::shared_ptr<platform::URLSchemeTask>> taken;
    std::vector<std::shared_ptr<platform::URLSchemeTask>> stopped;

private:
    std::string m_name;
    std::string m_prefix;
};

class PlainPlugin : public AMBPlugin {
public:
    // Built with empty options and implements only className, so it has no way to take scheme
    // tasks.
    PlainPlugin()
        : AMBPlugin({})
    {
    }
    std::string className() const override { return "CPlain"; }
};

} // namespace

class PluginHookTest : public SchemeFixture {
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        // The registry enumerates by class name: A, then B, then C.
        controller->registerPlugin(first, "APlugin");
        controller->registerPlugin(second, "BPlugin");
        controller->registerPlugin(plain, "CPlain");
    }

    std::shared_ptr<TakingPlugin> first = std::make_shared<TakingPlugin>("APlugin", "/a/");
    std::shared_ptr<TakingPlugin> second = std::make_shared<TakingPlugin>("BPlugin", "/b/");
    std::shared_ptr<PlainPlugin> plain = std::make_shared<PlainPlugin>();
};

TEST_F(PluginHookTest, TheFirstPluginToTakeARequestAnswersIt)
{
    auto taken = webView->fetch(*platform::URL::parse("app://localhost/a/feed.json"));
    platform::MainLoop::drain();
    ASSERT_EQ(first->taken.size(), 1u);
    EXPECT_EQ(first->taken[0], taken);
    // Once the first plugin takes the request, the second is never asked.
    EXPECT_EQ(second->asked, 0);
    EXPECT_FALSE(taken->response());
    // schemePlugin reports the plugin asked last, which for this request is the one that took it.
    EXPECT_EQ(handler->schemePlugin(), first);

    auto served = get("app://localhost/index.html");
    EXPECT_EQ(served->body(), "<h1>start</h1>");
    // index.html falls past both taking plugins and the plain one to the file server, leaving the
    // plain plugin as the last one considered.
    EXPECT_EQ(second->asked, 1);
    EXPECT_EQ(handler->schemePlugin(), plain);
}

TEST_F(PluginHookTest, AStopReachesThePluginThatTookThatTask)
{
    auto byFirst = webView->fetch(*platform::URL::parse("app://localhost/a/one.json"));
    auto bySecond = webView->fetch(*platform::URL::parse("app://localhost/b/two.json"));
    // A later request nobody takes leaves another plugin as the last one asked.
    get("app://localhost/index.html");

    // The stop goes to the plugin recorded for this task, not to whichever plugin schemePlugin
    // currently reports.
    webView->stopTask(byFirst);
    EXPECT_EQ(first->stopped, std::vector<std::shared_ptr<platform::URLSchemeTask>> { byFirst });
    EXPECT_TRUE(second->stopped.empty());

    webView->stopTask(bySecond);
    EXPECT_EQ(second->stopped, std::vector<std::shared_ptr<platform::URLSchemeTask>> { bySecond });
    EXPECT_EQ(first->stopped.size(), 1u);
}
