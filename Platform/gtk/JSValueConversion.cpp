#include "Platform/gtk/JSValueConversion.h"

namespace platform::gtk {

std::optional<Value> valueFromJSCValue(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return Value();
    if (jsc_value_is_function(value))
        return std::nullopt;
    char* json = jsc_value_to_json(value, 0);
    // Serialising can throw in the page (a cyclic object); clear it so the
    // next call into the context starts clean.
    if (JSCContext* context = jsc_value_get_context(value))
        jsc_context_clear_exception(context);
    if (!json)
        return std::nullopt;
    auto parsed = Value::parse(json, nullptr, false);
    g_free(json);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

} // namespace platform::gtk
