#include "bundle/win32/cabinet_files.h"

#include <fdi.h>

#include "platform/text_buffer.h"
#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace {

// The cabinet's name for FDI's open callback: FDI opens the cabinet by the
// path and name given to FDICopy, joined.
char kCabinetName[] = "bundle.cab";

// The cabinet, in the executable's own resource section.
const BYTE* g_cabinetData = nullptr;
DWORD g_cabinetBytes = 0;

// What FDI's callbacks read and write: the cabinet in memory (file is
// INVALID_HANDLE_VALUE) or an unpacked file.
struct Stream {
    HANDLE file;
    DWORD position;
};

struct Destination {
    const wchar_t* folder;
};

FNALLOC(Allocate) {
    return HeapAlloc(GetProcessHeap(), 0, cb);
}

FNFREE(Release) {
    HeapFree(GetProcessHeap(), 0, pv);
}

INT_PTR NewStream(HANDLE file) {
    auto* stream = static_cast<Stream*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Stream)));
    if (stream == nullptr) return -1;
    stream->file = file;
    stream->position = 0;
    return reinterpret_cast<INT_PTR>(stream);
}

// FDI opens nothing but the cabinet: the unpacked files are opened by the
// notification below.
FNOPEN(Open) {
    (void)oflag;
    (void)pmode;
    const char* expected = kCabinetName;
    while (*expected != 0 && *pszFile == *expected) ++pszFile, ++expected;
    return *pszFile == 0 && *expected == 0 ? NewStream(INVALID_HANDLE_VALUE) : -1;
}

FNREAD(Read) {
    auto* stream = reinterpret_cast<Stream*>(hf);
    if (stream->file != INVALID_HANDLE_VALUE) return static_cast<UINT>(-1);
    const DWORD left = g_cabinetBytes - stream->position;
    const UINT bytes = cb < left ? cb : left;
    CopyMemory(pv, g_cabinetData + stream->position, bytes);
    stream->position += bytes;
    return bytes;
}

FNWRITE(Write) {
    auto* stream = reinterpret_cast<Stream*>(hf);
    DWORD written = 0;
    if (stream->file == INVALID_HANDLE_VALUE ||
        !WriteFile(stream->file, pv, cb, &written, nullptr) || written != cb) {
        return static_cast<UINT>(-1);
    }
    return cb;
}

FNCLOSE(Close) {
    auto* stream = reinterpret_cast<Stream*>(hf);
    const bool closed = stream->file == INVALID_HANDLE_VALUE || CloseHandle(stream->file);
    HeapFree(GetProcessHeap(), 0, stream);
    return closed ? 0 : -1;
}

FNSEEK(Seek) {
    auto* stream = reinterpret_cast<Stream*>(hf);
    if (stream->file != INVALID_HANDLE_VALUE) return -1;
    LONG base = 0;
    if (seektype == SEEK_CUR) base = static_cast<LONG>(stream->position);
    if (seektype == SEEK_END) base = static_cast<LONG>(g_cabinetBytes);
    const LONG position = base + dist;
    if (position < 0 || static_cast<DWORD>(position) > g_cabinetBytes) return -1;
    stream->position = static_cast<DWORD>(position);
    return position;
}

// A cabinet's name for the file, relative to the folder, with backslashes:
// refused when it is absolute or holds an empty, "." or ".." part or a
// colon (a drive, or another stream of a file).
bool IsPlainRelativeName(const wchar_t* name) {
    const wchar_t* part = name;
    for (const wchar_t* at = name;; ++at) {
        if (*at == L':' || *at == L'/') return false;
        if (*at != L'\\' && *at != 0) continue;
        const int units = static_cast<int>(at - part);
        if (units == 0 || (units == 1 && part[0] == L'.') ||
            (units == 2 && part[0] == L'.' && part[1] == L'.')) {
            return false;
        }
        if (*at == 0) return true;
        part = at + 1;
    }
}

// Creates the file's path in the folder: its subfolders first, which
// inherit the folder's access. INVALID_HANDLE_VALUE when refused or failed.
HANDLE CreateUnpackedFile(const Destination& destination, const char* cabinetName, bool utf8) {
    wchar_t name[MAX_PATH];
    if (MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, MB_ERR_INVALID_CHARS, cabinetName, -1, name,
                            MAX_PATH) == 0 ||
        !IsPlainRelativeName(name)) {
        return INVALID_HANDLE_VALUE;
    }
    text::PathBuffer path;
    if (!path.Assign(U(destination.folder))) {
        return INVALID_HANDLE_VALUE;
    }
    const std::size_t folderUnits = path.LengthUnits();
    if (!text::AppendPathEntry(path, U(name))) {
        return INVALID_HANDLE_VALUE;
    }
    for (char16_t* at = path.Data() + folderUnits + 1; *at != 0; ++at) {
        if (*at != u'\\') continue;
        *at = 0;
        const bool made =
            CreateDirectoryW(W(path.Get()), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        *at = u'\\';
        if (!made) return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(W(path.Get()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

FNFDINOTIFY(Notify) {
    const auto& destination = *static_cast<const Destination*>(pfdin->pv);
    switch (fdint) {
        case fdintCOPY_FILE: {
            const bool utf8 = (pfdin->attribs & _A_NAME_IS_UTF) != 0;
            HANDLE file = CreateUnpackedFile(destination, pfdin->psz1, utf8);
            if (file == INVALID_HANDLE_VALUE) return -1;
            const INT_PTR stream = NewStream(file);
            if (stream == -1) CloseHandle(file);
            return stream;
        }
        case fdintCLOSE_FILE_INFO:
            return Close(pfdin->hf) == 0 ? TRUE : FALSE;
        // A cabinet of a set: the bundle carries one cabinet, never a set.
        case fdintNEXT_CABINET:
        case fdintPARTIAL_FILE:
            return -1;
        default:
            return 0;
    }
}

bool FindCabinet() {
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_RCDATA);
    if (resource == nullptr) return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    g_cabinetData = loaded == nullptr ? nullptr : static_cast<const BYTE*>(LockResource(loaded));
    g_cabinetBytes = SizeofResource(nullptr, resource);
    return g_cabinetData != nullptr && g_cabinetBytes != 0;
}

}  // namespace

bool ExtractBundledFiles(const wchar_t* folder) {
    using platform::SystemFunction;
    using platform::SystemLibrary;
    if (!FindCabinet()) return false;
    auto create = SystemFunction<decltype(&FDICreate)>(SystemLibrary::Cabinet, "FDICreate");
    auto copy = SystemFunction<decltype(&FDICopy)>(SystemLibrary::Cabinet, "FDICopy");
    auto destroy = SystemFunction<decltype(&FDIDestroy)>(SystemLibrary::Cabinet, "FDIDestroy");
    if (create == nullptr || copy == nullptr || destroy == nullptr) return false;
    ERF error = {};
    HFDI context = create(Allocate, Release, Open, Read, Write, Close, Seek, cpuUNKNOWN, &error);
    if (context == nullptr) return false;
    Destination destination = {folder};
    char noPath[] = "";
    const bool copied = copy(context, kCabinetName, noPath, 0, Notify, nullptr, &destination);
    destroy(context);
    return copied;
}
