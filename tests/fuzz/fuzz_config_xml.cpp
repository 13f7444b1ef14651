// Feeds arbitrary bytes to the configuration reader and to the property-list
// reader: both read files that ship inside a bundle we do not control.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AMBConfigParser.h"
#include "AMBConfigurationError.h"
#include "Platform/PropertyList.h"
#include "Platform/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);

    AMBConfigParser config;
    platform::XMLParser parser(text);
    parser.setDelegate(&config);
    bool parsed = parser.parse();
    // The parser and the delegate must agree on whether the file was read.
    if (parsed == bool(config.parseError()))
        __builtin_trap();
    try {
        config.throwIfParseFailed();
    } catch (const AMBConfigurationError&) {
    }
    // Service names are looked up lowercased; an uppercase key would be unreachable.
    for (const auto& name : config.startupPluginNames())
        if (AMBLowercase(name) != name)
            __builtin_trap();
    for (const auto& [name, className] : config.pluginsDict())
        if (AMBLowercase(name) != name)
            __builtin_trap();

    std::string error;
    auto value = platform::propertyListFromXML(text, &error);
    if (value.has_value() == !error.empty())
        __builtin_trap();
    return 0;
}
