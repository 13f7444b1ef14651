/*
 * Builds the single factory on first use; its private constructor asks the current backend for one
 * process pool, which is then kept for the life of the process.
 */
#include "AMBWebViewProcessPoolFactory.h"

#include "Platform/Backend.h"

AMBWebViewProcessPoolFactory::AMBWebViewProcessPoolFactory()
    : m_sharedPool(platform::Backend::current().createProcessPool())
{
}

AMBWebViewProcessPoolFactory& AMBWebViewProcessPoolFactory::sharedFactory()
{
    // Created once, even under concurrent first calls.
    static AMBWebViewProcessPoolFactory* factory = new AMBWebViewProcessPoolFactory;
    return *factory;
}
