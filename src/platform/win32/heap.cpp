/*
 * Allocates and frees blocks on the process's default Win32 heap, as one matched pair.
 */
#include "platform/heap.h"

#include <windows.h>

namespace platform {

void* HeapAlloc(Dword flags, std::size_t sizeBytes) {
    return ::HeapAlloc(::GetProcessHeap(), flags, sizeBytes);
}
void HeapFree(void* block) {
    ::HeapFree(::GetProcessHeap(), 0, block);
}

}  // namespace platform
