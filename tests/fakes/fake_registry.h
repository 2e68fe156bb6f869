// An in-memory registry behind the ten platform:: registry functions, for
// native tests. It answers as the real registry does under Wine (the contract
// tests run the same cases against both): case-insensitive names that keep
// their written case, sub-keys listed sorted by their lower-cased names with
// positions moving down after a deletion, deletion of a key with sub-keys
// refused with access denied, the error codes and buffer contents of every
// function, and HKEY_CLASSES_ROOT as a view of
// HKEY_LOCAL_MACHINE\Software\Classes.
//
// This header is the tests' side of it: seeding, inspection, refusals and the
// log of calls. Paths are relative to a root, parts separated by single
// backslashes; names compare without regard to case. The state is
// process-wide and lives until the next Reset().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/types.h"

namespace registry_model {

// Empties the registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE without any
// key (so without "Software\Classes" either, which comes into being when a key
// is first created through HKEY_CLASSES_ROOT), no open handle, no refusal,
// an empty call log.
void Reset();

// ---- Seeding ----------------------------------------------------------------

// Creates the key with any missing parents.
void CreateKey(platform::RootKey root, const std::u16string& path);
// Creates the key as CreateKey does and stores the value (empty name: the
// default value) with exactly these bytes.
void WriteValue(platform::RootKey root, const std::u16string& path, const std::u16string& name,
                platform::Dword type, const std::vector<std::uint8_t>& bytes);
// A REG_SZ value holding the text with its terminator (2n + 2 bytes).
void WriteText(platform::RootKey root, const std::u16string& path, const std::u16string& name,
               const std::u16string& text);
// A REG_DWORD value, four bytes little-endian.
void WriteDword(platform::RootKey root, const std::u16string& path, const std::u16string& name,
                platform::Dword number);

// Makes the key at path (created with any missing parents) a registry link
// to the key at targetPath, which need not exist.
void MakeLink(platform::RootKey root, const std::u16string& path, platform::RootKey targetRoot,
              const std::u16string& targetPath);

// The bytes the registry stores for a text (with its terminator) or a number.
std::vector<std::uint8_t> TextBytes(const std::u16string& text);
std::vector<std::uint8_t> DwordBytes(platform::Dword number);

// ---- Inspection -------------------------------------------------------------

struct StoredValue {
    platform::Dword type;
    std::vector<std::uint8_t> bytes;
    bool operator==(const StoredValue& other) const {
        return type == other.type && bytes == other.bytes;
    }
};

// The inspection functions follow registry links on the way and look at a
// link at the end of the path itself.
bool KeyExists(platform::RootKey root, const std::u16string& path);
// Empty valueName: the key's default value. Nothing when the key or the
// value is missing.
std::optional<StoredValue> ReadValue(platform::RootKey root, const std::u16string& path,
                                     const std::u16string& valueName);
// In the order RegEnumKeyExW gives them, as written. Empty when the key is missing.
std::vector<std::u16string> SubKeyNames(platform::RootKey root, const std::u16string& path);
// In the order the values were first written, as written.
std::vector<std::u16string> ValueNames(platform::RootKey root, const std::u16string& path);

// One row of Dump(): a key (isValue false, the other fields empty) or one of
// its values.
struct DumpRow {
    std::u16string keyPath;  // from the root, each part as written
    bool isValue = false;
    std::u16string valueName;  // empty: the default value
    platform::Dword type = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const DumpRow& other) const;
};
// Row helpers for expected tables.
DumpRow KeyRow(const std::u16string& keyPath);
DumpRow TextRow(const std::u16string& keyPath, const std::u16string& valueName,
                const std::u16string& text);
DumpRow DwordRow(const std::u16string& keyPath, const std::u16string& valueName,
                 platform::Dword number);
// Readable form for test failures: texts as ASCII with \u escapes, REG_SZ
// bytes as the text when they hold exactly one terminated text, else as hex.
std::ostream& operator<<(std::ostream& out, const DumpRow& row);

// Every key below the root and every value, in a fixed order: each key is
// followed by its values (sorted by name the way keys are) and then by its
// sub-keys in enumeration order, depth first. The root's own values come
// first, with an empty keyPath. HKEY_CLASSES_ROOT dumps
// HKEY_LOCAL_MACHINE\Software\Classes with paths relative to it.
std::vector<DumpRow> Dump(platform::RootKey root);

// Handles opened by RegOpenKeyExW, RegOpenKeyW or RegCreateKeyW and not yet
// closed. The predefined roots are not counted.
std::size_t OpenHandleCount();

// ---- Refusals ---------------------------------------------------------------
// Each refusal covers the key at the path and every key below it (an empty
// path: everything under the root), whatever root or open key the call goes
// through: HKEY_CLASSES_ROOT\X and HKEY_LOCAL_MACHINE\Software\Classes\X are
// the same key. A refused call changes nothing and returns the error. Refusals
// last until Reset().

// RegOpenKeyExW and RegOpenKeyW (also the opening of a sub-key inside
// RegQueryValueW) of those keys.
void RefuseOpen(platform::RootKey root, const std::u16string& path, platform::Long error);
// RegCreateKeyW of those keys, whether they exist or not (also the creation
// of a sub-key inside RegSetValueW).
void RefuseCreate(platform::RootKey root, const std::u16string& path, platform::Long error);
// RegDeleteKeyW of those keys; the key stays.
void RefuseDelete(platform::RootKey root, const std::u16string& path, platform::Long error);
// Every call given this predefined root handle returns the error, as when the
// root cannot be opened at all. Keys already opened below it keep working.
void RefuseRoot(platform::RootKey root, platform::Long error);

// ---- Call log ---------------------------------------------------------------

enum class Function {
    RegOpenKeyExW,
    RegOpenKeyW,
    RegCreateKeyW,
    RegSetValueW,
    RegSetValueExW,
    RegEnumKeyExW,
    RegQueryValueW,
    RegQueryValueExW,
    RegDeleteKeyW,
    RegCloseKey,
};

// One call of the ten functions, in the terms of the caller: the root the
// key was reached from and the path from that root as the calls spelled it
// (an open key's path followed by the sub-key path given).
struct Call {
    Function function;
    std::optional<platform::RootKey> root;  // nothing: the handle was not a known key
    std::u16string path;       // opens, creations, deletions: the key named; enumerations and
                               // closes: the key of the handle; value calls: the key holding
                               // the value
    std::u16string valueName;  // value writes: the name (empty: default value)
    platform::Dword type = 0;  // value writes
    std::vector<std::uint8_t> bytes;  // value writes: the bytes stored, or that would have been
    platform::Long result = 0;
};
const std::vector<Call>& Calls();
std::size_t CallCount(Function function);
void ClearCalls();

// RegDeleteKeyW calls in order, whatever their result.
struct DeleteCall {
    platform::RootKey root;
    std::u16string path;
    bool operator==(const DeleteCall& other) const {
        return root == other.root && path == other.path;
    }
};
std::vector<DeleteCall> DeleteLog();

// RegSetValueW and RegSetValueExW calls on known keys in order, whatever their
// result.
struct WriteCall {
    platform::RootKey root;
    std::u16string keyPath;
    std::u16string valueName;  // empty: the default value
    platform::Dword type;
    std::vector<std::uint8_t> bytes;
    bool operator==(const WriteCall& other) const {
        return root == other.root && keyPath == other.keyPath && valueName == other.valueName &&
               type == other.type && bytes == other.bytes;
    }
};
std::vector<WriteCall> WriteLog();

std::ostream& operator<<(std::ostream& out, const DeleteCall& call);
std::ostream& operator<<(std::ostream& out, const WriteCall& call);

}  // namespace registry_model
