#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Value.h"

/// The preference dictionary: names stored lowercased, values kept as
/// written (text from config.xml) until a typed lookup converts them.
class AMBSettings {
public:
    using Value = platform::Value;

    /// The raw value under the lowercased name, or nothing.
    const Value* ambrelSettingForKey(std::string_view name) const;
    /// "true"/"1" and "false"/"0" in any letter case, or the numbers 1 and 0
    /// and booleans; anything else gives the default. An absent name logs.
    bool ambrelBoolSettingForKey(std::string_view name, bool defaultValue) const;
    /// The text's leading decimal number read in single precision; 0 when
    /// the text has none; the default when the name is absent.
    double ambrelFloatSettingForKey(std::string_view name, double defaultValue) const;
    void setAmbrelSetting(Value value, std::string_view name);

    /// Direct access with a name that must already be lowercase.
    const std::map<std::string, Value>& dictionary() const { return m_values; }
    bool empty() const { return m_values.empty(); }

private:
    std::map<std::string, Value> m_values;
};

std::string AMBLowercase(std::string_view text);
