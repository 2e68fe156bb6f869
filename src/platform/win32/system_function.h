// A function of a system library, typed (platform/system_libraries.h).
#pragma once

#include "platform/system_libraries.h"

namespace platform {

template <typename Function>
Function SystemFunction(SystemLibrary library, const char* name) {
    return reinterpret_cast<Function>(GetSystemFunction(library, name));
}

}  // namespace platform
