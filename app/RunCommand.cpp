/*
 * Implements the two bundle commands. runApp locates the bundle and makes it the main bundle. It
 * then prepares the app container, registers the file plugin and initialises GTK. Next it builds
 * the application shell, window factory, scripted actions and first-load actions, then gives
 * control to shell.run. writeDesktopEntry renders a DesktopEntry and writes it atomically. Both
 * report a failure through fail as one line on standard error with exit status 1.
 */
#include "RunCommand.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <iostream>

#include "AMBFileRegistration.h"
#include "AMBPluginRegistry.h"
#include "AppBundle.h"
#include "AppDelegate.h"
#include "DesktopEntry.h"
#include "FirstLoadActions.h"
#include "MainViewController.h"
#include "ScriptedActions.h"
#include "Platform/AppContainer.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/gtk/GtkAppWindow.h"
#include "Platform/gtk/GtkApplicationShell.h"
#include "Platform/gtk/GtkBackend.h"
#include "Platform/gtk/GtkWebView.h"
#include "WindowSize.h"

namespace {

std::string absolutePath(const std::string& path)
{
    // A relative path resolves against the current directory, and "." and ".." are folded
    // lexically, so "./x/../app" becomes "<cwd>/app".
    return std::filesystem::absolute(path).lexically_normal().string();
}

int fail(const std::string& message)
{
    std::cerr << "ambrel: " << message << std::endl;
    return 1;
}

} // namespace

int runApp(const RunOptions& options)
{
    auto location = locateBundle(options.bundlePath);
    if (location.problem)
        return fail(*location.problem);
    // This must be set before mainBundle() is called, so that the call returns this bundle.
    platform::Bundle::setMainBundlePath(location.absolutePath);
    auto bundle = platform::Bundle::mainBundle();

    // This must precede AppContainer::current(), so that the container uses the chosen root.
    if (options.containerPath)
        platform::AppContainer::setCurrentRootPath(absolutePath(*options.containerPath));
    auto container = platform::AppContainer::current();
    if (auto error = container.createFolders())
        return fail("cannot create the app's data folder " + container.rootPath() + ": " + error->description);

    registerFilePlugin(AMBPluginRegistry::shared());

    // gtk_init_check returns false instead of aborting when no display can be opened.
    if (!gtk_init_check())
        return fail("cannot open a display (set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run -a)");
    // Pages loaded from the bundle's files play their media from there, and
    // the web process's sandbox must be told before the first web view exists.
    platform::gtk::install({ { location.absolutePath }, false });

    // An explicit --window wins; otherwise the size follows the orientations in Info.plist.
    auto size = options.windowSize.value_or(defaultWindowSize(AMBViewController::parseInterfaceOrientations(
        bundle->objectForInfoDictionaryKey("UISupportedInterfaceOrientations"))));
    auto title = bundleDisplayName(*bundle);
    auto identifier = bundle->objectForInfoDictionaryKey("CFBundleIdentifier");

    auto delegate = std::make_shared<AppDelegate>([temporary = container.temporaryPath()](MainViewController& controller) {
        controller.setTemporaryDirectory(temporary);
    });
    platform::gtk::GtkApplicationShell shell(identifier.is_string() ? identifier.get<std::string>() : std::string(), delegate);
    // The lambda captures shell by reference; this holds because shell lives until run returns. An
    // empty display name falls back to the application id as the window title.
    delegate->setWindowFactory([&shell, size, title] {
        auto window = std::make_shared<platform::gtk::GtkAppWindow>(size, title.empty() ? shell.applicationId() : title);
        shell.attachWindow(window->host());
        return window;
    });

    // The providers ask the delegate on every call, because the view controller does not exist yet
    // at this point.
    addScriptedActions(shell, [&delegate] { return delegate->viewController(); });

    std::optional<std::string> screenshot;
    if (options.screenshotPath)
        screenshot = absolutePath(*options.screenshotPath);
    // The subscription and timers of firstLoad point at this local, so it must stay in scope until
    // shell.run returns below.
    FirstLoadActions firstLoad(
        screenshot, options.quitAfterSeconds,
        [&delegate] {
            auto controller = delegate->viewController();
            // The cast yields null for a web view that is not a GTK one, and takeScreenshot then
            // logs that it has nothing to take.
            return std::dynamic_pointer_cast<platform::gtk::GtkWebView>(controller ? controller->webView() : nullptr);
        },
        [&shell] { shell.terminate(); });

    return shell.run(options.openURL);
}

int writeDesktopEntry(const DesktopEntryOptions& options, const std::string& programPath)
{
    auto location = locateBundle(options.bundlePath);
    if (location.problem)
        return fail(*location.problem);
    auto bundle = platform::Bundle::bundleWithPath(location.absolutePath);
    auto entry = DesktopEntry::forBundle(*bundle, programPath);
    auto path = options.outputPath ? absolutePath(*options.outputPath) : entry.defaultPath();
    auto text = entry.text();
    // The parent folder is created first, and the file is written only if that step reported no
    // error.
    auto error = platform::FileManager::createDirectory(std::filesystem::path(path).parent_path().string(), true);
    if (!error)
        error = platform::FileManager::writeFileAtomically(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (error)
        return fail("cannot write " + path + ": " + error->description);
    // Only the path goes to standard output, so a script can capture it.
    std::cout << path << std::endl;
    return 0;
}
