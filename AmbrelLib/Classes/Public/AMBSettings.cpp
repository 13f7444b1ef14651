/*
 * Stores preference values under ASCII-lowercased names and converts them only when a typed lookup
 * asks. Every lookup lowercases the asked name before searching the map, so "AutoHideSplashScreen"
 * and "autohidesplashscreen" find the same entry. Bool lookups accept a few text, number and
 * boolean forms and fall back to the default for anything else. Float lookups read a leading
 * number from text in single precision. Setting a name twice keeps the last value.
 */
#include "AMBSettings.h"

#include <charconv>

#include "Platform/Log.h"

// Only ASCII A to Z change; every other byte, including each byte of a UTF-8 sequence, is copied
// as it is.
std::string AMBLowercase(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

const platform::Value* AMBSettings::ambrelSettingForKey(std::string_view name) const
{
    auto it = m_values.find(AMBLowercase(name));
    return it == m_values.end() ? nullptr : &it->second;
}

bool AMBSettings::ambrelBoolSettingForKey(std::string_view name, bool defaultValue) const
{
    const Value* value = ambrelSettingForKey(name);
    if (!value) {
        platform::log("The preference key \"" + std::string(name) + "\" is not defined and will default to \""
            + (defaultValue ? "TRUE" : "FALSE") + "\"");
        return defaultValue;
    }
    // Text is compared after lowercasing, so "TRUE" and "True" give true, while "yes" or " 1"
    // gives the default.
    if (value->is_string()) {
        std::string text = AMBLowercase(value->get_ref<const std::string&>());
        if (text == "true" || text == "1")
            return true;
        if (text == "false" || text == "0")
            return false;
        return defaultValue;
    }
    if (value->is_boolean())
        return value->get<bool>();
    // Only exactly 1 or 0 count; 2 or 0.5 falls through to the default.
    if (value->is_number()) {
        double number = value->get<double>();
        if (number == 1)
            return true;
        if (number == 0)
            return false;
    }
    return defaultValue;
}

namespace {

// The leading decimal number of a text, as a number object's float reading
// does it: leading blanks, a sign, digits, a fraction and an exponent.
float leadingFloat(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n'))
        ++start;
    // from_chars accepts a leading '-' but not '+', so the plus is stepped over here. When no
    // number follows, from_chars leaves value at 0; "  +2.5px" gives 2.5.
    if (start < text.size() && text[start] == '+')
        ++start;
    float value = 0;
    std::from_chars(text.data() + start, text.data() + text.size(), value, std::chars_format::general);
    return value;
}

} // namespace

double AMBSettings::ambrelFloatSettingForKey(std::string_view name, double defaultValue) const
{
    const Value* value = ambrelSettingForKey(name);
    if (!value)
        return defaultValue;
    if (value->is_string())
        return double(leadingFloat(value->get_ref<const std::string&>()));
    if (value->is_number())
        return double(value->get<float>());
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    // Arrays, objects and null give 0 rather than the default.
    return 0;
}

void AMBSettings::setAmbrelSetting(Value value, std::string_view name)
{
    m_values[AMBLowercase(name)] = std::move(value);
}
