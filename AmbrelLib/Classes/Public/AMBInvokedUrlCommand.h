#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Value.h"

/// One call from the page to a plugin action. Built on the main thread and
/// never changed afterwards, so background work may read it.
class AMBInvokedUrlCommand {
public:
    using Value = platform::Value;

    /// Stores the four values, then decodes top-level ArrayBuffer arguments.
    AMBInvokedUrlCommand(Value arguments, std::optional<std::string> callbackId,
        std::optional<std::string> className, std::optional<std::string> methodName);

    /// Builds a command from the page's command array
    /// [callbackId, service, action, arguments]. A malformed array (not four
    /// elements, arguments not an array, names neither text nor null) is
    /// logged and answers nothing.
    static std::shared_ptr<const AMBInvokedUrlCommand> commandFromJson(const Value& commandArray);
    /// The same, taking the arguments over instead of copying them.
    static std::shared_ptr<const AMBInvokedUrlCommand> commandFromJson(Value&& commandArray);

    /// Null when the page sent JSON null.
    const std::optional<std::string>& callbackId() const { return m_callbackId; }
    const std::optional<std::string>& className() const { return m_className; }
    const std::optional<std::string>& methodName() const { return m_methodName; }
    const Value& arguments() const { return m_arguments; }

    /// The argument, or the default when the index is past the end, the
    /// argument is JSON null, or (with a kind) the argument is of another kind.
    Value argumentAtIndex(size_t index) const;
    Value argumentAtIndex(size_t index, const Value& defaultValue) const;
    Value argumentAtIndex(size_t index, const Value& defaultValue, platform::ValueKind kind) const;

private:
    void massageArguments();

    std::optional<std::string> m_callbackId;
    std::optional<std::string> m_className;
    std::optional<std::string> m_methodName;
    Value m_arguments;
};

using AMBCommandRef = std::shared_ptr<const AMBInvokedUrlCommand>;
