/*
 * Resolves an app's data folder, either from a process-wide override guarded by a mutex or under
 * the XDG data directory from the bundle identifier. All subfolder paths derive from the trimmed
 * root.
 */
#include "Platform/AppContainer.h"

#include <glib.h>
#include <mutex>

#include "Platform/Bundle.h"
#include "Platform/FileManager.h"

namespace platform {

namespace {
std::mutex s_mutex;
std::optional<std::string> s_rootOverride;

std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, so "/data//" becomes "/data" but "/" stays "/".
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}
} // namespace

AppContainer::AppContainer(std::string rootPath)
    : m_rootPath(withoutTrailingSlashes(std::move(rootPath)))
{
}

AppContainer AppContainer::forBundleIdentifier(const std::string& identifier)
{
    // The identifier names one folder: it must not climb out of the data
    // directory or reach into another app's.
    bool plainName = !identifier.empty() && identifier != "." && identifier != ".."
        && identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
    return AppContainer(std::string(g_get_user_data_dir()) + "/" + (plainName ? identifier : "ambrel"));
}

AppContainer AppContainer::current()
{
    {
        // The lock covers only reading the override; it is released before the bundle is
        // consulted.
        std::lock_guard lock(s_mutex);
        if (s_rootOverride)
            return AppContainer(*s_rootOverride);
    }
    auto identifier = Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleIdentifier");
    // A missing or non-string identifier becomes an empty string, which forBundleIdentifier
    // replaces with the "ambrel" folder.
    return forBundleIdentifier(identifier.is_string() ? identifier.get<std::string>() : std::string());
}

void AppContainer::setCurrentRootPath(std::optional<std::string> rootPath)
{
    std::lock_guard lock(s_mutex);
    s_rootOverride = std::move(rootPath);
}

std::optional<FileError> AppContainer::createFolders() const
{
    for (const auto& folder : { documentsPath(), cachesPath(), temporaryPath() }) {
        // The first failure ends the loop and is returned; folders already created are left in
        // place.
        if (auto error = FileManager::createDirectory(folder, true))
            return error;
    }
    return std::nullopt;
}

} // namespace platform
