#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AMBCommandStatus.h"
#include "Platform/Value.h"

/// One reply from a plugin to the page. Immutable once built, apart from the
/// keep-callback flag and the associated object.
class AMBPluginResult {
public:
    using Value = platform::Value;

    /// Status 0 and no message.
    AMBPluginResult() = default;
    AMBPluginResult(AMBCommandStatus status, Value message);

    static std::shared_ptr<AMBPluginResult> resultWithStatus(AMBCommandStatus status);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsString(AMBCommandStatus status, std::string message);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsArray(AMBCommandStatus status, Value array);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsDictionary(AMBCommandStatus status, Value dictionary);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsInt(AMBCommandStatus status, std::int32_t message);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsNSInteger(AMBCommandStatus status, std::int64_t message);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsNSUInteger(AMBCommandStatus status, std::uint64_t message);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsDouble(AMBCommandStatus status, double message);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsBool(AMBCommandStatus status, bool message);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsArrayBuffer(AMBCommandStatus status, const platform::Bytes& data);
    /// Byte-data parts become ArrayBuffer records; other parts stay as they are.
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageAsMultipart(AMBCommandStatus status, const Value& parts);
    static std::shared_ptr<AMBPluginResult> resultWithStatusMessageToErrorObject(AMBCommandStatus status, std::int32_t code);

    AMBCommandStatus status() const { return m_status; }
    /// JSON null when the result carries no payload.
    const Value& message() const { return m_message; }

    bool keepCallback() const { return m_keepCallback; }
    void setKeepCallback(bool keep) { m_keepCallback = keep; }
    void setKeepCallbackAsBool(bool keep) { m_keepCallback = keep; }

    /// A native object riding along with the result; never sent to the page.
    const std::any& associatedObject() const { return m_associatedObject; }
    void setAssociatedObject(std::any object) { m_associatedObject = std::move(object); }

    /// The message as the JSON text pasted into the page's callback call
    /// ("null" without a message); nothing when the message has no JSON form.
    std::optional<std::string> argumentsAsJSON() const;
    /// Appends the same text to `text`, so that a large message is copied
    /// once, straight into the callback call; false, appending nothing, when
    /// the message has no JSON form. Leaves room for a short closing text.
    bool appendArgumentsAsJSON(std::string& text) const;

private:
    AMBCommandStatus m_status = AMBCommandStatus_NO_RESULT;
    Value m_message;
    bool m_keepCallback = false;
    /// Set by the ArrayBuffer factory: the message is a record whose data is
    /// Base64 text, which needs no escaping.
    bool m_messageIsArrayBufferRecord = false;
    std::any m_associatedObject;
};

/// {"AMBType": "ArrayBuffer", "data": Base64 of the bytes}.
platform::Value AMBArrayBufferRecord(const platform::Bytes& data);
