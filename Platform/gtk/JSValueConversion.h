#pragma once

#include <optional>
#include <string>

#include <jsc/jsc.h>

#include "Platform/Value.h"

namespace platform::gtk {

/// A script value as a bridge value, through its JSON text: undefined and
/// null become null; values JSON cannot carry (functions, symbols, cyclic
/// objects) give nothing.
std::optional<Value> valueFromJSCValue(JSCValue* value);

} // namespace platform::gtk
