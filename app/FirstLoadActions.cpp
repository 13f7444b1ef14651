/*
 * Waits for the first page-load notification, then schedules a delayed screenshot, a delayed quit,
 * or both, on the main loop. Both paths funnel into quitIfDone, which quits only once the quit is
 * due and no screenshot is pending. Timer and snapshot callbacks hold a weak copy of m_alive, so
 * they do nothing once the object has been destroyed.
 */
#include "FirstLoadActions.h"

#include <algorithm>
#include <chrono>

#include "AMBNotifications.h"
#include "Platform/Log.h"
#include "Platform/MainLoop.h"
#include "Platform/gtk/GtkWebView.h"
#include "Platform/gtk/GtkWebViewSnapshot.h"

namespace {
// Scripts that answer deviceready (a plugin call and its reply) have run by
// then, so the picture shows the page as the user first sees it.
constexpr double kScreenshotSettleSeconds = 1;

std::chrono::milliseconds milliseconds(double seconds)
{
    // Truncates toward zero: 0.0015 seconds gives 1 ms.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}
} // namespace

FirstLoadActions::FirstLoadActions(std::optional<std::string> screenshotPath, std::optional<double> quitAfterSeconds,
    WebViewProvider webView, std::function<void()> quit)
    : m_screenshotPath(std::move(screenshotPath))
    , m_quitAfterSeconds(quitAfterSeconds)
    , m_webView(std::move(webView))
    , m_quit(std::move(quit))
{
    // Without either option the object never subscribes, so page loads cost nothing.
    if (m_screenshotPath || m_quitAfterSeconds)
        m_subscriptions.add(AMBPageDidLoadNotification, nullptr, [this](const auto&) { pageDidLoad(); });
}

void FirstLoadActions::pageDidLoad()
{
    // Later page loads are ignored; only the first one schedules anything.
    if (m_loaded)
        return;
    m_loaded = true;
    std::weak_ptr<bool> alive = m_alive;
    if (m_screenshotPath) {
        // This is set before the timer is posted, so a quit timer that fires first still waits for
        // the picture.
        m_screenshotPending = true;
        // The screenshot never waits longer than the quit delay: with a quit delay of 0.5 the
        // delay is min(1, 0.5) = 0.5 seconds.
        double delay = std::min(kScreenshotSettleSeconds, m_quitAfterSeconds.value_or(kScreenshotSettleSeconds));
        platform::MainLoop::postDelayed(milliseconds(delay), [this, alive] {
            if (alive.lock())
                takeScreenshot();
        });
    }
    if (m_quitAfterSeconds) {
        platform::MainLoop::postDelayed(milliseconds(*m_quitAfterSeconds), [this, alive] {
            if (!alive.lock())
                return;
            // If the screenshot is still pending here, its completion calls quitIfDone again and
            // quits then.
            m_quitDue = true;
            quitIfDone();
        });
    }
}

void FirstLoadActions::takeScreenshot()
{
    auto webView = m_webView();
    // With no web view the screenshot counts as finished, so a due quit is not blocked forever.
    if (!webView) {
        platform::log("No web view to take a screenshot of");
        m_screenshotPending = false;
        quitIfDone();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    platform::gtk::saveWebViewSnapshot(*webView, *m_screenshotPath, [this, alive](std::optional<platform::Error> error) {
        if (!alive.lock())
            return;
        if (error)
            platform::log("Failed to save a screenshot to " + *m_screenshotPath + ": " + error->localizedDescription);
        else
            platform::log("Saved a screenshot of the page to " + *m_screenshotPath);
        // Pending is cleared on failure and on success alike, so a failed save never stops the
        // quit.
        m_screenshotPending = false;
        quitIfDone();
    });
}

void FirstLoadActions::quitIfDone()
{
    if (m_quitDue && !m_screenshotPending)
        m_quit();
}
