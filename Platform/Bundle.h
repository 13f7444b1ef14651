#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Value.h"

namespace platform {

/// An application bundle: a folder holding Info.plist, config.xml and the
/// web folder. The main bundle is the one the program was started with.
class Bundle {
public:
    /// The bundle at the folder, or null when there is no such folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::string& path);

    /// The main bundle; the current directory until setMainBundlePath is called.
    static std::shared_ptr<Bundle> mainBundle();
    static void setMainBundlePath(const std::string& path);

    const std::string& bundlePath() const { return m_path; }

    /// Absolute path of the file or folder `name` (with `.type` appended when
    /// the type is not empty) inside `directory` (relative to the bundle, may
    /// be empty), or nothing. Names that would leave the bundle find nothing.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type = {},
        const std::string& directory = {}) const;

    /// Info.plist as a dictionary; empty when absent or unreadable.
    const Value& infoDictionary() const;
    /// One key of Info.plist, or null.
    Value objectForInfoDictionaryKey(const std::string& key) const;

private:
    explicit Bundle(std::string path);

    std::string m_path;
    mutable std::optional<Value> m_infoDictionary;
};

} // namespace platform
