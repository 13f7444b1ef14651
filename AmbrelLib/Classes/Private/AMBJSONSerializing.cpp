#include "AMBJSONSerializing.h"

#include "Platform/Log.h"

using platform::Value;

namespace {

std::optional<std::string> dumpOrReport(const Value& value, int indent, const char* errorPrefix)
{
    if (platform::containsData(value)) {
        platform::log(std::string(errorPrefix) + "Invalid type in JSON write (data)");
        return std::nullopt;
    }
    // Text that is not valid UTF-8 is replaced rather than failing the whole
    // message; the page could not have received those bytes as a string anyway.
    return value.dump(indent, ' ', false, Value::error_handler_t::replace);
}

// Parses without letting an exception leave; the error text explains the failure.
std::optional<Value> parse(std::string_view text, std::string& error)
{
    try {
        return Value::parse(text);
    } catch (const Value::exception& exception) {
        error = exception.what();
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> amb_JSONString(const Value& value)
{
    if (value.is_object())
        return dumpOrReport(value, 2, "NSDictionary JSONString error: ");
    return dumpOrReport(value, -1, "NSArray JSONString error: ");
}

std::optional<Value> amb_JSONObject(std::string_view text)
{
    std::string error;
    auto parsed = parse(text, error);
    if (parsed && !parsed->is_array() && !parsed->is_object()) {
        error = "JSON text did not start with array or object";
        parsed.reset();
    }
    if (!parsed)
        platform::log("NSString JSONObject error: " + error + ", Malformed Data: " + std::string(text));
    return parsed;
}

std::optional<Value> amb_JSONFragment(std::string_view text)
{
    std::string error;
    auto parsed = parse(text, error);
    if (!parsed)
        platform::log("NSString JSONObject error: " + error);
    return parsed;
}
