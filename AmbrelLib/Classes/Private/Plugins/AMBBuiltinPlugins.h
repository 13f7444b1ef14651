#pragma once

class AMBPluginRegistry;

/// Registers the runtime's own plugin classes by the names config.xml uses.
void AMBRegisterBuiltinPlugins(AMBPluginRegistry& registry);
