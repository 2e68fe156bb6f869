// The process heap: zero-filled blocks, as HeapAlloc(GetProcessHeap(), ...).
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace platform {

// Returns null when no memory is left.
void* HeapAlloc(Dword flags, std::size_t sizeBytes);
void HeapFree(void* block);

}  // namespace platform
