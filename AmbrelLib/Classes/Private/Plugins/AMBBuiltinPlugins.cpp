#include "AMBBuiltinPlugins.h"

#include "AMBIntentAndNavigationFilter.h"
#include "AMBPluginRegistry.h"

void AMBRegisterBuiltinPlugins(AMBPluginRegistry& registry)
{
    registry.registerClass<AMBIntentAndNavigationFilter>("AMBIntentAndNavigationFilter");
}
