/*
 * Keeps one JSON object of settings in memory, read from a file when the object is built and
 * written back whole after each change. standardUserDefaults caches one instance per preferences
 * path and rebuilds it when the path (container or bundle identifier) changes. Readers look keys
 * up in memory and give nothing when a key is missing or holds another type. Writers update memory
 * first, then save through write.
 */
#include "Platform/UserDefaults.h"

#include <filesystem>
#include <memory>

#include "Platform/AppContainer.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"

namespace platform {

namespace {

Value readValues(const std::string& path)
{
    // Reads from offset 0 with no length given; when no bytes come back the defaults start empty.
    auto bytes = FileManager::readRange(path, 0, std::nullopt);
    if (!bytes)
        return Value::object();
    // Exceptions are off (the fourth argument), so malformed text yields a discarded value instead
    // of throwing; that, like any non-object top level, falls back to an empty object.
    auto values = Value::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
    return values.is_object() ? values : Value::object();
}

std::string standardFilePath()
{
    auto identifier = Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleIdentifier");
    // The container already guards the identifier; the file name needs the same care.
    std::string name = identifier.is_string() ? identifier.get<std::string>() : std::string();
    // Rejects names that would escape the Preferences folder or span path segments; for example
    // "a/b" or ".." become "ambrel.json".
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        name = "ambrel";
    return AppContainer::current().libraryPath() + "/Preferences/" + name + ".json";
}

} // namespace

UserDefaults::UserDefaults(std::string filePath)
    : m_filePath(std::move(filePath))
    , m_values(readValues(m_filePath))
{
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    // When the path changes the cached object is replaced, so values are read again from the new
    // file and nothing set earlier carries over.
    static std::unique_ptr<UserDefaults> s_standard;
    auto path = standardFilePath();
    if (!s_standard || s_standard->filePath() != path)
        s_standard = std::make_unique<UserDefaults>(path);
    return *s_standard;
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    auto found = m_values.find(key);
    // A missing key gives a default Value, which is JSON null.
    return found != m_values.end() ? *found : Value();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

std::optional<bool> UserDefaults::boolForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    return value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt;
}

std::optional<double> UserDefaults::numberForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    // Integers and reals both pass, and get<double> converts them (a stored 3 reads as 3.0);
    // booleans do not.
    return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
}

bool UserDefaults::setObject(const std::string& key, Value value)
{
    // Memory is changed before writing, so the value stays readable even when write fails.
    m_values[key] = std::move(value);
    return write();
}

bool UserDefaults::removeObjectForKey(const std::string& key)
{
    // erase returns the number removed; an absent key answers true without touching the file.
    if (!m_values.erase(key))
        return true;
    return write();
}

bool UserDefaults::write() const
{
    auto folder = std::filesystem::path(m_filePath).parent_path().string();
    auto error = FileManager::createDirectory(folder, true);
    if (!error) {
        auto text = m_values.dump(2) + "\n";
        error = FileManager::writeFileAtomically(m_filePath, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    if (error)
        log("Failed to save the user defaults to " + m_filePath + ": " + error->description);
    return !error;
}

} // namespace platform
