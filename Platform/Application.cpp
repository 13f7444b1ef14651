/*
 * Opens URLs through a replaceable opener held behind a mutex, falling back to GIO's launch of the
 * default handler for the URL's scheme.
 */
#include "Platform/Application.h"

#include <gio/gio.h>
#include <mutex>

#include "Platform/Log.h"

namespace platform {

namespace {

std::mutex s_openerMutex;
Application::URLOpener s_opener;

void openWithDesktop(const URL& url)
{
    // The launch runs asynchronously so that a slow handler cannot stall the
    // main loop.
    auto* text = g_strdup(url.absoluteString().c_str());
    // The duplicated string is the callback's user data and is freed there once the launch
    // finishes, whether or not it succeeded.
    g_app_info_launch_default_for_uri_async(text, nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                log(std::string("Failed to open URL '") + static_cast<char*>(data) + "': " + (error ? error->message : "unknown error"));
                g_clear_error(&error);
            }
            g_free(data);
        },
        text);
}

} // namespace

void Application::openURL(const URL& url)
{
    // The opener is copied under the lock and called outside it, so an opener that itself calls
    // setURLOpener does not deadlock.
    URLOpener opener;
    {
        std::lock_guard lock(s_openerMutex);
        opener = s_opener;
    }
    if (opener)
        opener(url);
    else
        openWithDesktop(url);
}

void Application::setURLOpener(URLOpener opener)
{
    std::lock_guard lock(s_openerMutex);
    s_opener = std::move(opener);
}

} // namespace platform
