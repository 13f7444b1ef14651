/*
 * Fills a plugin registry with the runtime's own plugin classes under their class names, and lets
 * the web view engine add its own engine entry.
 */
#include "AMBBuiltinPlugins.h"

#include "AMBGestureHandler.h"
#include "AMBHandleOpenURL.h"
#include "AMBIntentAndNavigationFilter.h"
#include "AMBLaunchScreen.h"
#include "AMBLogger.h"
#include "AMBPluginRegistry.h"
#include "AMBWebViewEngine.h"

void AMBRegisterBuiltinPlugins(AMBPluginRegistry& registry)
{
    registry.registerClass<AMBIntentAndNavigationFilter>("AMBIntentAndNavigationFilter");
    registry.registerClass<AMBHandleOpenURL>("AMBHandleOpenURL");
    registry.registerClass<AMBLaunchScreen>("AMBLaunchScreen");
    registry.registerClass<AMBLogger>("AMBLogger");
    registry.registerClass<AMBGestureHandler>("AMBGestureHandler");
    // The engine registers through its own function because it is created from a frame and
    // configuration, not by name alone.
    AMBRegisterWebViewEngine(registry);
}
