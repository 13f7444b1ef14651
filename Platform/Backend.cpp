#include "Platform/Backend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Backend& installed()
{
    static Backend backend;
    return backend;
}
} // namespace

const Backend& Backend::current()
{
    const Backend& backend = installed();
    if (!backend.createView) {
        // A programming error: the program or test forgot to pick a backend.
        std::fputs("No platform backend installed\n", stderr);
        std::abort();
    }
    return backend;
}

void Backend::install(Backend backend)
{
    installed() = std::move(backend);
}

} // namespace platform
