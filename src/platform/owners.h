// Scoped owners of what the platform layer hands out: a registry key, a
// process-heap block, a COM interface, the thread's COM initialisation, a
// folder listing, an open file and a named mutex.
// Each releases what it holds exactly once, when it goes out of scope, on
// every return path. None can be copied, so a resource has one owner; where
// several owners live in one scope they go in the reverse order of their
// declarations, which is how the callers lay out their release order.
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/mutex.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/types.h"

namespace platform {

// An open registry key, or none. Only a call that returned 0 leaves a handle
// to close: a key whose open failed is neither used nor closed.
class RegistryKey {
  public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() { Close(); }

    // RegOpenKeyExW with options 0 and KEY_READ.
    bool OpenForReading(Hkey parent, const char16_t* subKey) {
        return Keep(platform::RegOpenKeyExW(parent, subKey, 0, kKeyRead, &handle_));
    }
    // RegOpenKeyExW with REG_OPTION_OPEN_LINK and KEY_READ: a registry link
    // named last is opened itself. Gives the open's result.
    Long OpenItselfForReading(Hkey parent, const char16_t* subKey) {
        const Long result =
            platform::RegOpenKeyExW(parent, subKey, kRegOptionOpenLink, kKeyRead, &handle_);
        Keep(result);
        return result;
    }
    // RegOpenKeyW: an existing key only.
    bool Open(Hkey parent, const char16_t* subKey) {
        return Keep(platform::RegOpenKeyW(parent, subKey, &handle_));
    }
    // RegCreateKeyW: the key, created with any missing parents.
    bool Create(Hkey parent, const char16_t* subKey) {
        return Keep(platform::RegCreateKeyW(parent, subKey, &handle_));
    }

    bool IsOpen() const { return open_; }
    Hkey Get() const { return handle_; }

    // Closes the key now, for a caller whose order of releases puts it
    // before the end of the scope; the owner then holds nothing.
    void Close() {
        if (open_) platform::RegCloseKey(handle_);
        open_ = false;
        handle_ = nullptr;
    }

  private:
    bool Keep(Long result) {
        open_ = result == kErrorSuccess;
        if (!open_) handle_ = nullptr;
        return open_;
    }

    Hkey handle_ = nullptr;
    bool open_ = false;
};

// A zero-filled block from the process heap, or null when no memory was
// left; freed when the owner goes unless it was handed on with Release().
template <typename T>
class HeapBlock {
  public:
    explicit HeapBlock(std::size_t sizeBytes)
        : block_(static_cast<T*>(platform::HeapAlloc(kHeapZeroMemory, sizeBytes))) {}
    // Takes over a block that some other operation allocated (null: none).
    explicit HeapBlock(T* block) : block_(block) {}
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock() {
        if (block_ != nullptr) platform::HeapFree(block_);
    }

    T* Get() const { return block_; }
    // Hands the block to the caller, who frees it from then on.
    T* Release() {
        T* const block = block_;
        block_ = nullptr;
        return block;
    }

  private:
    T* block_;
};

// A COM interface pointer obtained by a call that succeeded; Release() is
// called on it when the owner goes.
template <typename Interface>
class ComInterface {
  public:
    explicit ComInterface(Interface* object) : object_(object) {}
    ComInterface(const ComInterface&) = delete;
    ComInterface& operator=(const ComInterface&) = delete;
    ~ComInterface() {
        if (object_ != nullptr) object_->Release();
    }

    Interface* operator->() const { return object_; }
    Interface& operator*() const { return *object_; }

  private:
    Interface* object_;
};

// COM on this thread for the owner's scope. S_FALSE (already initialised on
// this thread) is a success too and is balanced like S_OK; after a failure
// there is nothing to balance.
class ComInitialization {
  public:
    ComInitialization() : initialised_(!Failed(platform::CoInitialize())) {}
    ComInitialization(const ComInitialization&) = delete;
    ComInitialization& operator=(const ComInitialization&) = delete;
    ~ComInitialization() {
        if (initialised_) platform::CoUninitialize();
    }

    bool Succeeded() const { return initialised_; }

  private:
    bool initialised_;
};

// A folder listing (FindFirstFileW on "<folder>\\*"), closed when the owner
// goes. Every walker treats a listing that fails, at its start or part-way,
// the same way, through Error(), so that none mistakes an unread folder, or
// one read in part, for an empty one.
class FolderListing {
  public:
    FolderListing(const char16_t* pattern, FindData* first)
        : find_(platform::FindFirstFileW(pattern, first)) {
        // Nothing at all, not even "." and ".." (a drive's empty root), is
        // an empty folder, not a failure.
        if (find_ == nullptr) Stop(kErrorFileNotFound);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing() {
        if (find_ != nullptr) platform::FindClose(find_);
    }

    // The first entry was read.
    bool Started() const { return find_ != nullptr; }
    // False at the end of the listing or on an error; then Error() tells
    // which.
    bool Next(FindData* data) {
        if (platform::FindNextFileW(find_, data) != 0) return true;
        Stop(kErrorNoMoreFiles);
        return false;
    }
    // 0 while every entry so far was listed, and once the listing ended at
    // its end (or found nothing); else the last-error code that cut it short,
    // never 0.
    Dword Error() const { return error_; }

  private:
    // The listing stopped; endCode is the code that means it ended whole.
    void Stop(Long endCode) {
        const Dword code = platform::GetLastError();
        if (code == static_cast<Dword>(endCode)) return;
        // A failure that left no last-error code still counts as failed.
        error_ = code != 0 ? code : static_cast<Dword>(kErrorPathNotFound);
    }

    FindHandle find_;
    Dword error_ = 0;
};

// An existing file or folder opened with OpenExistingW, or none; closed when
// the owner goes.
class OpenedFile {
  public:
    OpenedFile(const char16_t* path, Dword access, Dword sharing)
        : file_(platform::OpenExistingW(path, access, sharing)) {}
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile() {
        if (file_ != nullptr) platform::CloseFile(file_);
    }

    bool IsOpen() const { return file_ != nullptr; }
    FileHandle Get() const { return file_; }

  private:
    FileHandle file_;
};

// A named mutex this thread owns for the owner's scope, if it can have it at
// once: it is not waited for. Owned also when its last owner ended without
// releasing it. Released and closed when the owner goes.
class MutexOwnership {
  public:
    explicit MutexOwnership(const char16_t* name) : mutex_(platform::CreateMutexW(name)) {
        if (mutex_ == nullptr) {
            error_ = platform::GetLastError();
            return;
        }
        const Dword wait = platform::WaitForSingleObject(mutex_, 0);
        owned_ = wait == kWaitObject0 || wait == kWaitAbandoned;
        if (!owned_ && wait != kWaitTimeout) error_ = platform::GetLastError();
    }
    MutexOwnership(const MutexOwnership&) = delete;
    MutexOwnership& operator=(const MutexOwnership&) = delete;
    ~MutexOwnership() { Release(); }

    bool Owned() const { return owned_; }
    // Why it is not owned: 0 when another thread holds it, else the last-error
    // code of the call that failed (kErrorAccessDenied when it exists and this
    // user may not open it).
    Dword Error() const { return error_; }

    // Releases and closes it now, for a caller that must let others have it
    // before the end of the scope; the owner then holds nothing.
    void Release() {
        if (owned_) platform::ReleaseMutex(mutex_);
        if (mutex_ != nullptr) platform::CloseHandle(mutex_);
        owned_ = false;
        mutex_ = nullptr;
    }

  private:
    MutexHandle mutex_;
    bool owned_ = false;
    Dword error_ = 0;
};

}  // namespace platform
