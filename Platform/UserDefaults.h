#pragma once

#include <optional>
#include <string>

#include "Platform/Value.h"

namespace platform {

/// Small keyed settings an app keeps between runs (strings, booleans,
/// numbers). They live in one JSON file, by default
/// <container>/Library/Preferences/<CFBundleIdentifier>.json; every change
/// is written through at once, atomically. A file that is missing or not a
/// JSON object reads as empty. Main thread only.
class UserDefaults {
public:
    explicit UserDefaults(std::string filePath);

    /// The defaults of the current app container (AppContainer::current());
    /// a new object when the container has changed since the last call.
    static UserDefaults& standardUserDefaults();

    const std::string& filePath() const { return m_filePath; }

    /// Null when absent.
    Value objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<bool> boolForKey(const std::string& key) const;
    std::optional<double> numberForKey(const std::string& key) const;

    /// Answers false (and logs) when the file could not be written; the
    /// value is kept in memory either way.
    bool setString(const std::string& key, std::string value) { return setObject(key, Value(std::move(value))); }
    bool setBool(const std::string& key, bool value) { return setObject(key, Value(value)); }
    bool setNumber(const std::string& key, double value) { return setObject(key, Value(value)); }
    bool removeObjectForKey(const std::string& key);

private:
    bool setObject(const std::string& key, Value value);
    bool write() const;

    std::string m_filePath;
    Value m_values;
};

} // namespace platform
