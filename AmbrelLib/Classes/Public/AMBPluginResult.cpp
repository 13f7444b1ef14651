/*
 * Builds the replies that plugins send to the page: each factory wraps a status and a JSON Value
 * message in a shared result. Byte data is turned into ArrayBuffer records that hold Base64 text.
 * The JSON methods then turn the message into compact text for the page's callback call. A record
 * made by the ArrayBuffer factory skips the serialiser, and a message that still holds raw byte
 * data is refused.
 */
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
    // Standard Base64 turns every three bytes into four characters, so 3 bytes give a 4-character
    // data string.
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
    // nullptr becomes JSON null, which serialises to the text "null".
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
    auto result = make(status, AMBArrayBufferRecord(data));
    // Only this factory sets the flag. Records placed inside a multipart message leave it unset,
    // so they go through the normal dump.
    result->m_messageIsArrayBufferRecord = true;
    return result;
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageAsMultipart(AMBCommandStatus status, const Value& parts)
{
    Value messages = Value::array();
    // If parts is not an array, the result carries an empty messages list rather than failing.
    if (parts.is_array()) {
        for (const auto& part : parts)
            messages.push_back(platform::isData(part) ? AMBArrayBufferRecord(platform::dataOf(part)) : part);
    }
    return make(status, Value { { "AMBType", "MultiPart" }, { "messages", std::move(messages) } });
}

std::shared_ptr<AMBPluginResult> AMBPluginResult::resultWithStatusMessageToErrorObject(AMBCommandStatus status, std::int32_t code)
{
    // The error object carries only the code, for example {"code":5}.
    return make(status, Value { { "code", code } });
}

std::optional<std::string> AMBPluginResult::argumentsAsJSON() const
{
    std::string text;
    // Returning nothing on failure keeps it apart from a valid "null" text.
    if (!appendArgumentsAsJSON(text))
        return std::nullopt;
    return text;
}

bool AMBPluginResult::appendArgumentsAsJSON(std::string& text) const
{
    // Room for the few characters that close a callback call, so that they
    // do not make a large text move again.
    constexpr size_t kClosingRoom = 32;
    if (m_messageIsArrayBufferRecord) {
        // Base64 needs no escaping: the record's text is written directly,
        // in the serialiser's key order, without scanning megabytes of it.
        const auto& data = m_message["data"].get_ref<const std::string&>();
        static constexpr std::string_view head = R"({"AMBType":"ArrayBuffer","data":")";
        // For example, with 1000 Base64 characters the reserve adds the 33-character head, the
        // 1000 characters, 2 for the closing quote and brace, and 32 of room: 1067 in all.
        text.reserve(text.size() + head.size() + data.size() + 2 + kClosingRoom);
        text += head;
        text += data;
        text += "\"}";
        return true;
    }
    // The compact text of the message alone is exactly the text of a
    // one-element array holding it, less the brackets.
    if (platform::containsData(m_message)) {
        // The check runs before text is touched, so a failure appends nothing, as the header
        // promises.
        platform::log("NSArray JSONString error: Invalid type in JSON write (data)");
        return false;
    }
    // An indent of -1 gives compact output, and the replace handler substitutes invalid UTF-8
    // instead of throwing.
    std::string json = m_message.dump(-1, ' ', false, Value::error_handler_t::replace);
    // When text is empty, moving the dump into it avoids a second copy.
    if (text.empty()) {
        text = std::move(json);
        return true;
    }
    text.reserve(text.size() + json.size() + kClosingRoom);
    text += json;
    return true;
}
