#include "AMBPluginResult.h"

#include "Platform/Base64.h"
#include "Platform/Log.h"

using platform::Value;

AMBPluginResult::AMBPluginResult(AMBCommandStatus status, Value message)
    : m_status(status)
    , m_message(std::move(message))
{
}

Value AMBArrayBufferRecord(const platform::Bytes& data)
{
    return Value { { "AMBType", "ArrayBuffer" }, { "data", platform::base64Encode(data) } };
}

namespace {
std::shared_ptr<AMBPluginResult> make(AMBCommandStatus status, Value message)
{
    return std::make_shared<AMBPluginResult>(status, std::move(message));
}
} // namespace

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatus(AMBCommandStatus status)
{
    return make(status, nullptr);
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsString(AMBCommandStatus status, std::string message)
{
    return make(status, std::move(message));
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsArray(AMBCommandStatus status, Value array)
{
    return make(status, std::move(array));
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsDictionary(AMBCommandStatus status, Value dictionary)
{
    return make(status, std::move(dictionary));
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsInt(AMBCommandStatus status, std::int32_t message)
{
    return make(status, message);
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsNSInteger(AMBCommandStatus status, std::int64_t message)
{
    return make(status, message);
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsNSUInteger(AMBCommandStatus status, std::uint64_t message)
{
    return make(status, message);
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsDouble(AMBCommandStatus status, double message)
{
    return make(status, message);
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsBool(AMBCommandStatus status, bool message)
{
    return make(status, message);
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsArrayBuffer(AMBCommandStatus status, const platform::Bytes& data)
{
    return make(status, AMBArrayBufferRecord(data));
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsMultipart(AMBCommandStatus status, const Value& parts)
{
    Value messages = Value::array();
    if (parts.is_array()) {
        for (const auto& part : parts)
            messages.push_back(platform::isData(part) ? AMBArrayBufferRecord(platform::dataOf(part)) : part);
    }
    return make(status, Value { { "AMBType", "MultiPart" }, { "messages", std::move(messages) } });
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageToErrorObject(AMBCommandStatus status, std::int32_t code)
{
    return make(status, Value { { "code", code } });
}

std::optional<std::string> AMBPluginResult::argumentsAsJSON() const
{
    // The compact text of the message alone is exactly the text of a
    // one-element array holding it, less the brackets; no copy is needed.
    if (platform::containsData(m_message)) {
        platform::log("NSArray JSONString error: Invalid type in JSON write (data)");
        return std::nullopt;
    }
    return m_message.dump(-1, ' ', false, Value::error_handler_t::replace);
}
