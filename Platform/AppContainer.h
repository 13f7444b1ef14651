#pragma once

#include <optional>
#include <string>

#include "Platform/FileError.h"

namespace platform {

/// The folder that holds one app's data, as a phone gives each app its own:
/// Documents, Library, Library/Caches and tmp. It lies under the XDG data
/// directory ($XDG_DATA_HOME, by default ~/.local/share), in a folder named
/// after the main bundle's CFBundleIdentifier; tests and the host may put it
/// elsewhere with setCurrentRootPath.
class AppContainer {
public:
    explicit AppContainer(std::string rootPath);

    /// The container of the app with that bundle identifier under the XDG
    /// data directory. An identifier that is not one plain folder name
    /// ("", ".", "..", or holding "/") is replaced by "ambrel".
    static AppContainer forBundleIdentifier(const std::string& identifier);
    /// The folder set with setCurrentRootPath, else the main bundle's container.
    static AppContainer current();
    /// Nothing returns to the main bundle's container.
    static void setCurrentRootPath(std::optional<std::string> rootPath);

    const std::string& rootPath() const { return m_rootPath; }
    std::string documentsPath() const { return m_rootPath + "/Documents"; }
    std::string libraryPath() const { return m_rootPath + "/Library"; }
    std::string cachesPath() const { return m_rootPath + "/Library/Caches"; }
    std::string temporaryPath() const { return m_rootPath + "/tmp"; }

    /// Creates the root and its four folders; the first failure, or nothing.
    std::optional<FileError> createFolders() const;

private:
    std::string m_rootPath;
};

} // namespace platform
