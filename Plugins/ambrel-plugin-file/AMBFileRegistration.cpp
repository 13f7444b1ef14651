/*
 * Registers AMBFile with the plugin registry under its class name.
 */
#include "AMBFileRegistration.h"

#include "AMBFile.h"
#include "AMBPluginRegistry.h"

void registerFilePlugin(AMBPluginRegistry& registry)
{
    registry.registerClass<AMBFile>("AMBFile");
}
