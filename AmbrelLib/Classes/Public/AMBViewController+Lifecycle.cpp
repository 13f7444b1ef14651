// The controller's relay of application and view events to the page and the
// plugins, the launch view, and the orientations.
#include "AMBViewController.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "AMBCommandDelegateImpl.h"
#include "AMBNotifications.h"
#include "AMBSettings.h"
#include "AMBWebViewEngineProtocol.h"
#include "Platform/Animation.h"
#include "Platform/Backend.h"
#include "Platform/Bundle.h"
#include "Platform/Log.h"
#include "Platform/MainLoop.h"

using platform::URL;

namespace {

// The floor, in milliseconds, for the splash fade; a smaller or negative FadeSplashScreenDuration
// is raised to it.
constexpr double kMinimumFadeMilliseconds = 250;

// Info.plist orientation names mapped to 1 to 4; the numbers double as bit positions in
// supportedInterfaceOrientations.
const std::array<std::pair<const char*, int>, 4> kOrientations = { {
    { "UIInterfaceOrientationPortrait", 1 },
    { "UIInterfaceOrientationPortraitUpsideDown", 2 },
    { "UIInterfaceOrientationLandscapeRight", 3 },
    { "UIInterfaceOrientationLandscapeLeft", 4 },
} };

// Posted with no sender; the object carries extra data such as the new size.
void postViewNotification(const char* name, std::any object = {})
{
    platform::NotificationCenter::defaultCenter().post(name, nullptr, std::move(object));
}

} // namespace

void AMBViewController::onAppWillResignActive()
{
    // Each application event first reloads the start page when the web view has lost its page,
    // then fires the matching document event in the page.
    checkAndReinitViewUrl();
    m_commandDelegate->evalJs("ambrel.fireDocumentEvent('resign');", false);
}

void AMBViewController::onAppDidEnterBackground()
{
    checkAndReinitViewUrl();
    m_commandDelegate->evalJs("ambrel.fireDocumentEvent('pause', null, true);", false);
}

void AMBViewController::onAppWillEnterForeground()
{
    checkAndReinitViewUrl();
    m_commandDelegate->evalJs("ambrel.fireDocumentEvent('resume');");
}

void AMBViewController::onAppDidBecomeActive()
{
    checkAndReinitViewUrl();
    m_commandDelegate->evalJs("ambrel.fireDocumentEvent('active');");
}

bool AMBViewController::isUrlEmpty(const std::optional<URL>& url)
{
    // An absent URL, an empty string and "about:blank" all count as empty.
    return !url || url->absoluteString().empty() || url->absoluteString() == "about:blank";
}

bool AMBViewController::checkAndReinitViewUrl()
{
    auto start = appUrl();
    // Loads only when there is an engine, its current page is empty and a start URL exists; true
    // means a load was started.
    if (!m_webViewEngine || !isUrlEmpty(m_webViewEngine->URL()) || isUrlEmpty(start))
        return false;
    m_webViewEngine->loadRequest(platform::URLRequest(*start, platform::URLRequest::CachePolicy::UseProtocolCachePolicy, 20));
    return true;
}

void AMBViewController::onWebViewPageDidLoad()
{
    // The web view, hidden since its creation, is shown as soon as the page loads, even when the
    // splash stays up.
    if (auto view = webView())
        view->setHidden(false);
    if (!m_settings->ambrelBoolSettingForKey("AutoHideSplashScreen", true))
        return;
    // The delay is in milliseconds and is truncated by the cast: "500" fades after 500 ms, and
    // 250.9 waits 250 ms.
    double delay = m_settings->ambrelFloatSettingForKey("SplashScreenDelay", 0);
    if (delay == 0) {
        showLaunchScreen(false);
        return;
    }
    // Held weakly, so a controller destroyed during the delay is not touched.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::postDelayed(std::chrono::milliseconds(long(delay)), [weakSelf] {
        if (auto self = std::static_pointer_cast<AMBViewController>(weakSelf.lock()))
            self->showLaunchScreen(false);
    });
}

void AMBViewController::showLaunchScreen(bool visible)
{
    // Example: FadeSplashScreenDuration 100 fades over 250 ms, that is 0.25 s; 600 fades over 0.6
    // s; an absent setting gives 250 ms.
    double duration = std::max(kMinimumFadeMilliseconds, m_settings->ambrelFloatSettingForKey("FadeSplashScreenDuration", 250));
    // The launch view stays in the hierarchy; only its alpha changes.
    platform::animateAlpha(m_launchView, visible ? 1 : 0, duration / 1000.0);
}

void AMBViewController::createLaunchView()
{
    auto root = view();
    m_launchView = platform::Backend::current().createView(root->bounds());
    // Starts fully transparent; it becomes visible only through showLaunchScreen.
    m_launchView->setAlpha(0);
    m_launchView->setAutoresizesWithSuperview(true);
    if (auto image = launchImagePath()) {
        auto imageView = platform::Backend::current().createImageView(m_launchView->bounds(), *image);
        imageView->setAutoresizesWithSuperview(true);
        m_launchView->addSubview(imageView);
    }
    root->addSubview(m_launchView);
}

std::optional<std::string> AMBViewController::launchImagePath()
{
    // A phone app names a launch storyboard; here the same Info.plist key
    // names an image of the bundle, with or without its extension.
    auto bundle = platform::Bundle::mainBundle();
    auto name = bundle->objectForInfoDictionaryKey("UILaunchStoryboardName");
    if (!name.is_string() || name.get<std::string>().empty())
        return std::nullopt;
    const std::string& text = name.get_ref<const std::string&>();
    // The name is tried as given first, then with each image extension in turn; the first regular
    // file wins, so "Launch" finds Launch.png before Launch.jpg.
    for (const char* extension : { "", "png", "jpg", "jpeg", "svg" }) {
        auto path = bundle->pathForResource(text, extension);
        if (path && std::filesystem::is_regular_file(*path))
            return path;
    }
    platform::log("Launch image '" + text + "' not found in the bundle; the launch view shows only its colour.");
    return std::nullopt;
}

std::vector<int> AMBViewController::parseInterfaceOrientations(const platform::Value& orientations)
{
    std::vector<int> values;
    // Non-strings and unknown names are skipped; a repeated name adds a repeated number, which the
    // lookups tolerate.
    if (orientations.is_array()) {
        for (const auto& entry : orientations) {
            if (!entry.is_string())
                continue;
            for (const auto& [name, value] : kOrientations)
                if (entry == name)
                    values.push_back(value);
        }
    }
    // An absent, empty or wholly unrecognised list means portrait only.
    if (values.empty())
        values.push_back(1);
    return values;
}

bool AMBViewController::supportsOrientation(int orientation) const
{
    return std::find(m_supportedOrientations.begin(), m_supportedOrientations.end(), orientation) != m_supportedOrientations.end();
}

unsigned AMBViewController::supportedInterfaceOrientations() const
{
    unsigned mask = 0;
    // Example: portrait and landscape left set bits 1 and 4, giving mask 18; bit 0 is never set.
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (supportsOrientation(orientation))
            mask |= 1u << orientation;
    return mask;
}

void AMBViewController::onAppWillTerminate()
{
    // Empties the temporary directory but keeps the directory itself. A failure on one entry is
    // logged and the loop goes on; an error opening or advancing the listing ends it without a
    // log.
    const auto& folder = m_temporaryDirectory;
    if (!folder)
        return;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(*folder, error); !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError);
        if (removeError)
            platform::log("Failed to delete: " + it->path().string() + " (error: " + removeError.message() + ")");
    }
}

void AMBViewController::viewWillAppear(bool animated)
{
    // The base class runs first, then observers hear of the change.
    platform::ViewController::viewWillAppear(animated);
    postViewNotification(AMBViewWillAppearNotification);
}

void AMBViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    postViewNotification(AMBViewDidAppearNotification);
}

void AMBViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    postViewNotification(AMBViewWillDisappearNotification);
}

void AMBViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    postViewNotification(AMBViewDidDisappearNotification);
}

void AMBViewController::viewWillLayoutSubviews()
{
    postViewNotification(AMBViewWillLayoutSubviewsNotification);
}

void AMBViewController::viewDidLayoutSubviews()
{
    postViewNotification(AMBViewDidLayoutSubviewsNotification);
}

void AMBViewController::viewWillTransitionToSize(const platform::Size& size)
{
    // The size travels as the notification's object, wrapped in std::any.
    postViewNotification(AMBViewWillTransitionToSizeNotification, size);
}
