#pragma once

#include <mutex>

namespace platform {

/// One-time initialisation that holds under concurrent first calls.
using OnceFlag = std::once_flag;
template<typename Function>
void runOnce(OnceFlag& flag, Function&& function)
{
    std::call_once(flag, std::forward<Function>(function));
}

} // namespace platform
