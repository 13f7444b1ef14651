/*
 * Builds commands from the page's four-element command arrays, checking the names and the argument
 * list, and gives plugins defaulted access to the arguments. The constructor decodes ArrayBuffer
 * records into data values once, so every later read sees bytes. Argument lookups fall back in
 * layers: the two-argument form handles range and null, and the three-argument form adds a kind
 * check on top.
 */
#include "AMBInvokedUrlCommand.h"

#include "Platform/Base64.h"
#include "Platform/Log.h"

using platform::Value;

AMBInvokedUrlCommand::AMBInvokedUrlCommand(Value arguments, std::optional<std::string> callbackId,
    std::optional<std::string> className, std::optional<std::string> methodName)
    : m_callbackId(std::move(callbackId))
    , m_className(std::move(className))
    , m_methodName(std::move(methodName))
    , m_arguments(std::move(arguments))
{
    massageArguments();
}

namespace {

// Text stays text, JSON null becomes "no value"; anything else is malformed.
bool readName(const Value& element, std::optional<std::string>& name)
{
    if (element.is_null())
        return true;
    if (!element.is_string())
        return false;
    name = element.get<std::string>();
    return true;
}

} // namespace

std::shared_ptr<const AMBInvokedUrlCommand> AMBInvokedUrlCommand::commandFromJson(const Value& commandArray)
{
    // Copies the array so the rvalue overload can move the arguments out of it.
    return commandFromJson(Value(commandArray));
}

std::shared_ptr<const AMBInvokedUrlCommand> AMBInvokedUrlCommand::commandFromJson(Value&& commandArray)
{
    std::optional<std::string> callbackId, className, methodName;
    // The checks short-circuit in order, so the size is checked before any indexing. Example:
    // ["cb","Device","getInfo",[]] is well-formed, [null,"Device","getInfo",[]] has no callbackId,
    // and ["cb",5,"x",[]] is malformed.
    bool wellFormed = commandArray.is_array() && commandArray.size() == 4 && commandArray[3].is_array()
        && readName(commandArray[0], callbackId) && readName(commandArray[1], className)
        && readName(commandArray[2], methodName);
    if (!wellFormed) {
        std::string text = commandArray.dump(-1, ' ', false, Value::error_handler_t::replace);
        if (text.size() > 1024)
            text = text.substr(0, 1024) + "[...]";
        platform::log("ERROR: Malformed command, expected [callbackId, service, action, [arguments]]: " + text);
        return nullptr;
    }
    // Only the arguments element is moved out; the rest of the array is discarded.
    return std::make_shared<AMBInvokedUrlCommand>(std::move(commandArray[3]), std::move(callbackId), std::move(className),
        std::move(methodName));
}

void AMBInvokedUrlCommand::massageArguments()
{
    if (!m_arguments.is_array())
        return;
    for (auto& argument : m_arguments) {
        if (!argument.is_object())
            continue;
        auto type = argument.find("AMBType");
        auto data = argument.find("data");
        // A record needs AMBType equal to "ArrayBuffer" and a data member. Only top-level elements
        // are visited, so nested records stay as they are.
        if (type == argument.end() || data == argument.end() || *type != "ArrayBuffer")
            continue;
        // Text that is not strict Base64 leaves the record as it is rather than
        // handing the plugin bytes that were never sent.
        if (!data->is_string())
            continue;
        if (auto bytes = platform::base64Decode(data->get_ref<const std::string&>()))
            argument = platform::makeData(std::move(*bytes));
    }
}

Value AMBInvokedUrlCommand::argumentAtIndex(size_t index) const
{
    // A JSON null default, so a missing argument reads the same as a null one.
    return argumentAtIndex(index, nullptr);
}

Value AMBInvokedUrlCommand::argumentAtIndex(size_t index, const Value& defaultValue) const
{
    if (!m_arguments.is_array() || index >= m_arguments.size())
        return defaultValue;
    const Value& argument = m_arguments[index];
    // An explicit JSON null counts as absent, so for [null], index 0 gives the default.
    return argument.is_null() ? defaultValue : argument;
}

Value AMBInvokedUrlCommand::argumentAtIndex(size_t index, const Value& defaultValue, platform::ValueKind kind) const
{
    Value argument = argumentAtIndex(index, defaultValue);
    // The default is returned even when it is itself of another kind.
    return platform::valueIsKind(argument, kind) ? argument : defaultValue;
}
