#include "AMBBuiltinPlugins.h"

#include "AMBIntentAndNavigationFilter.h"
#include "AMBPluginRegistry.h"
#include "AMBWebViewEngine.h"

void AMBRegisterBuiltinPlugins(AMBPluginRegistry& registry)
{
    registry.registerClass<AMBIntentAndNavigationFilter>("AMBIntentAndNavigationFilter");
    AMBRegisterWebViewEngine(registry);
}
