#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Value.h"

/// JSON text of a value: compact for arrays (and scalars), pretty-printed for
/// dictionaries. Nothing, after a log line, when the value holds byte data or
/// anything else without a JSON form.
std::optional<std::string> amb_JSONString(const platform::Value& value);

/// Parses an array or a dictionary; nothing, after a log line naming the
/// error and the whole text, when the text is not such JSON.
std::optional<platform::Value> amb_JSONObject(std::string_view text);

/// Parses any JSON value, top-level scalars included; nothing, after a log
/// line, on failure.
std::optional<platform::Value> amb_JSONFragment(std::string_view text);
