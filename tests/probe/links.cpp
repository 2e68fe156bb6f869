// read-link: loads a shell link file the way the shell does and prints what
// it holds, so that the end-to-end tests check the links the setup program
// saved through the same interfaces that wrote them.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "probe_commands.h"
#include "probe_output.h"

namespace {

// The link fields are bounded by the shell's own limits; INFOTIPSIZE (1024)
// is the largest of them.
constexpr int kFieldUnits = 1024;

// Holds one COM interface and releases it on every way out.
template <typename Interface>
class ComHolder {
  public:
    ComHolder() = default;
    ComHolder(const ComHolder&) = delete;
    ComHolder& operator=(const ComHolder&) = delete;
    ~ComHolder() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    Interface* operator->() const { return pointer_; }
    void** Out() { return reinterpret_cast<void**>(&pointer_); }

  private:
    Interface* pointer_ = nullptr;
};

// Exit codes: 0 read, 2 usage, 3 COM, 4 no shell link object, 5 not loaded,
// 6 a field could not be read.
int ReadLink(const wchar_t* linkPath) {
    ComHolder<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.Out()))) {
        return 4;
    }
    ComHolder<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out()))) return 4;
    if (FAILED(file->Load(linkPath, STGM_READ))) return 5;

    wchar_t path[MAX_PATH] = {};
    wchar_t arguments[kFieldUnits] = {};
    wchar_t description[kFieldUnits] = {};
    if (FAILED(link->GetPath(path, MAX_PATH, nullptr, 0))) return 6;
    if (FAILED(link->GetArguments(arguments, kFieldUnits))) return 6;
    if (FAILED(link->GetDescription(description, kFieldUnits))) return 6;

    PrintLine(std::wstring(L"path=") + path);
    PrintLine(std::wstring(L"arguments=") + arguments);
    PrintLine(std::wstring(L"description=") + description);
    return 0;
}

}  // namespace

// The link path is the last argument, so the dispatcher may pass the arguments
// from the sub-command's name or from after it.
int ProbeReadLink(int argc, wchar_t** argv) {
    if (argc < 1 || lstrcmpW(argv[argc - 1], L"read-link") == 0) return 2;
    if (FAILED(CoInitialize(nullptr))) return 3;
    const int result = ReadLink(argv[argc - 1]);
    CoUninitialize();
    return result;
}
