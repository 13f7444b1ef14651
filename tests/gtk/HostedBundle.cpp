/*
 * Fixture that runs the real view controller over a temporary bundle folder. Tests fill the folder
 * with writeConfig and copyFromSource, then call start. start points the main bundle at the
 * folder, builds a process pool that may read it, creates the controller through
 * PooledViewController so its engine uses that pool, places the view in a window and adds the
 * "test" message handler. The destructor detaches the view, drops the controller and then the
 * window, pumps the main loop and points the bundle back at ".".
 */
#include "gtk/HostedBundle.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AMBViewController.h"
#include "AMBWebViewEngine.h"
#include "Platform/Bundle.h"
#include "Platform/gtk/GtkProcessPool.h"
#include "gtk/GtkTestSupport.h"

namespace gtktest {
namespace {

/// Gives the engine a pool of its own whose web processes may read the
/// bundle, as the app does for its bundle.
class PooledViewController : public AMBViewController {
public:
    explicit PooledViewController(std::shared_ptr<platform::ProcessPool> pool)
        : m_pool(std::move(pool))
    {
    }

    // Each call returns a fresh configuration with only the pool set.
    std::shared_ptr<platform::WebViewConfiguration> configuration() override
    {
        auto configuration = std::make_shared<platform::WebViewConfiguration>();
        configuration->processPool = m_pool;
        return configuration;
    }

private:
    std::shared_ptr<platform::ProcessPool> m_pool;
};

} // namespace

HostedBundle::HostedBundle()
    : m_messages(std::make_shared<MessageRecorder>())
{
}

HostedBundle::~HostedBundle()
{
    if (controller && controller->view())
        controller->view()->removeFromSuperview();
    controller.reset();
    m_window.reset();
    // Let WebKit finish tearing the page down before the next case.
    platform::MainLoop::runUntil([] { return false; }, 50ms);
    // Later cases then stop reading from this fixture's folder.
    platform::Bundle::setMainBundlePath(".");
}

void HostedBundle::writeConfig(const std::string& body)
{
    // The body is wrapped in the widget root, so callers pass only its children.
    folder.write("config.xml", "<?xml version='1.0'?><widget>" + body + "</widget>");
}

void HostedBundle::copyFromSource(const std::string& sourcePath, const std::string& relativePath)
{
    std::ifstream source(std::string(AMBREL_SOURCE_DIR) + "/" + sourcePath, std::ios::binary);
    // A missing source fails the test and returns without writing.
    ASSERT_TRUE(source) << sourcePath;
    std::ostringstream contents;
    contents << source.rdbuf();
    folder.write(relativePath, contents.str());
}

void HostedBundle::start()
{
    platform::Bundle::setMainBundlePath(folder.path());
    auto pool = std::make_shared<platform::gtk::GtkProcessPool>(platform::gtk::GtkProcessPool::Options { { folder.path() }, true });
    // The controller is created after the bundle path is set, so it reads this folder.
    controller = AMBViewController::create<PooledViewController>(pool);
    m_window = std::make_unique<platform::gtk::GtkWindowHost>(platform::Size { 640, 480 }, "hosted bundle test");
    auto root = std::make_shared<platform::gtk::GtkView>(platform::Rect { 0, 0, 640, 480 });
    m_window->setRootView(root);
    m_window->show();
    auto view = controller->view();
    view->setFrame(root->bounds());
    root->addSubview(view);
    // If the engine is not an AMBWebViewEngine or has no platform web view, no handler is added,
    // and nextMessage then only times out.
    if (auto webView = engine() ? engine()->platformWebView() : nullptr)
        webView->configuration()->userContentController->addScriptMessageHandler(m_messages, "test");
}

std::shared_ptr<AMBWebViewEngine> HostedBundle::engine() const
{
    return controller ? std::dynamic_pointer_cast<AMBWebViewEngine>(controller->webViewEngine()) : nullptr;
}

platform::Value HostedBundle::nextMessage(std::chrono::milliseconds timeout)
{
    // On timeout this returns an empty Value without recording a failure, unlike
    // WebViewTest::nextMessage.
    if (!waitFor([&] { return m_messages->messages.size() > m_readMessages; }, timeout))
        return platform::Value();
    return m_messages->messages[m_readMessages++].body;
}

} // namespace gtktest
