#pragma once

class AMBPluginRegistry;

/// Registers the file plugin's class, "AMBFile", the name config.xml maps
/// the "File" service to. The host calls it once at start-up.
void registerFilePlugin(AMBPluginRegistry& registry);
