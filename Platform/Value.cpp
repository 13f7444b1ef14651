/*
 * Helpers over the shared JSON value type: a recursive search for byte data, the kind test used
 * for plugin arguments, and string extraction.
 */
#include "Platform/Value.h"

namespace platform {

bool containsData(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::binary:
        return true;
    case Value::value_t::array:
    case Value::value_t::object:
        // Iterating an object visits its values, not its keys, so nested containers are searched
        // depth-first, stopping at the first binary.
        for (const auto& element : value)
            if (containsData(element))
                return true;
        return false;
    default:
        return false;
    }
}

bool valueIsKind(const Value& value, ValueKind kind)
{
    switch (kind) {
    case ValueKind::String:
        return value.is_string();
    case ValueKind::Number:
        // Booleans count as numbers, so Number accepts true, while Boolean rejects 1.
        return value.is_number() || value.is_boolean();
    case ValueKind::Boolean:
        return value.is_boolean();
    case ValueKind::Array:
        return value.is_array();
    case ValueKind::Dictionary:
        return value.is_object();
    case ValueKind::Data:
        return value.is_binary();
    }
    // Reached only for a kind outside the listed enumerators.
    return false;
}

std::optional<std::string> stringOf(const Value& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

} // namespace platform
