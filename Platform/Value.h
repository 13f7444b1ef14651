#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Everything that crosses the bridge: JSON values, plus byte data held as
/// nlohmann's binary type. Objects keep insertion order irrelevant (std::map).
using Value = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

/// Wraps bytes as a data value.
inline Value makeData(Bytes bytes)
{
    return Value::binary(std::move(bytes));
}

inline bool isData(const Value& value)
{
    return value.is_binary();
}

/// The bytes of a data value; empty for any other kind.
inline const Bytes& dataOf(const Value& value)
{
    static const Bytes empty;
    return value.is_binary() ? static_cast<const Bytes&>(value.get_binary()) : empty;
}

/// True when the value, or anything inside it, is byte data: such values have
/// no JSON text form.
bool containsData(const Value& value);

/// The kinds the bridge distinguishes when a plugin asks for an argument "of a class".
enum class ValueKind {
    String,
    Number, // integers, reals and booleans, as a number object would
    Boolean,
    Array,
    Dictionary,
    Data,
};

bool valueIsKind(const Value& value, ValueKind kind);

/// The value as text when it is a string.
std::optional<std::string> stringOf(const Value& value);

} // namespace platform
