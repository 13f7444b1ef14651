#include "Platform/Bundle.h"

#include <filesystem>
#include <mutex>

#include "Platform/Log.h"
#include "Platform/PropertyList.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
std::mutex s_mainMutex;
std::shared_ptr<Bundle> s_main;
// Guards the lazy reading of every bundle's Info.plist; it is read once per
// bundle, so one lock for all of them costs nothing.
std::mutex s_infoMutex;
} // namespace

Bundle::Bundle(std::string path)
    : m_path(std::move(path))
{
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path)
{
    std::error_code error;
    if (!fs::is_directory(path, error))
        return nullptr;
    return std::shared_ptr<Bundle>(new Bundle(fs::absolute(path, error).lexically_normal().string()));
}

std::shared_ptr<Bundle> Bundle::mainBundle()
{
    std::lock_guard lock(s_mainMutex);
    if (!s_main)
        s_main = std::shared_ptr<Bundle>(new Bundle(fs::current_path().string()));
    return s_main;
}

void Bundle::setMainBundlePath(const std::string& path)
{
    std::error_code error;
    auto bundle = std::shared_ptr<Bundle>(new Bundle(fs::absolute(path, error).lexically_normal().string()));
    std::lock_guard lock(s_mainMutex);
    s_main = std::move(bundle);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
    const std::string& directory) const
{
    if (name.empty())
        return std::nullopt;
    std::string fileName = type.empty() ? name : name + "." + type;
    fs::path root = fs::path(m_path);
    fs::path candidate = (directory.empty() ? root / fileName : root / directory / fileName).lexically_normal();
    // Resource names come from pages and config files: a ".." must not reach
    // outside the bundle.
    auto relative = candidate.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::error_code error;
    if (!fs::exists(candidate, error))
        return std::nullopt;
    return candidate.string();
}

const Value& Bundle::infoDictionary() const
{
    std::lock_guard lock(s_infoMutex);
    if (!m_infoDictionary) {
        // Once set the value never changes, so the reference handed out
        // stays valid without the lock.
        m_infoDictionary = Value::object();
        std::string path = (fs::path(m_path) / "Info.plist").string();
        std::error_code error;
        if (fs::exists(path, error)) {
            std::string reason;
            auto info = propertyListFromFile(path, &reason);
            if (!info)
                log("Could not read " + path + ": " + reason);
            else if (!info->is_object())
                log("Could not read " + path + ": the top-level value is not a dictionary");
            else
                m_infoDictionary = std::move(*info);
        }
    }
    return *m_infoDictionary;
}

Value Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    const Value& info = infoDictionary();
    auto it = info.find(key);
    return it == info.end() ? Value() : *it;
}

} // namespace platform
