#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/shell_link.h"
#include "platform/win32/win32_text.h"

namespace platform {

namespace {

// The shell link class and its two interfaces, by their published numbers;
// defining them here keeps MinGW's whole GUID library out of the program.
constexpr CLSID kClsidShellLink = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidShellLinkW = {
    0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kIidPersistFile = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The shortcut step holds one link and one persist-file interface at a time,
// so each wrapper is a single object of its own; this keeps the product free
// of the C++ allocator and its exception machinery.
class Win32PersistFile final : public PersistFile {
  public:
    void Attach(IPersistFile* file) { file_ = file; }
    HResult Save(const char16_t* path, bool remember) override {
        return file_->Save(W(path), remember ? TRUE : FALSE);
    }
    void Release() override {
        file_->Release();
        file_ = nullptr;
    }

  private:
    IPersistFile* file_ = nullptr;
};

Win32PersistFile g_persistFile;

class Win32ShellLink final : public ShellLink {
  public:
    void Attach(IShellLinkW* link) { link_ = link; }
    HResult SetPath(const char16_t* path) override { return link_->SetPath(W(path)); }
    HResult SetDescription(const char16_t* text) override { return link_->SetDescription(W(text)); }
    HResult SetArguments(const char16_t* text) override { return link_->SetArguments(W(text)); }
    HResult QueryPersistFile(PersistFile** result) override {
        *result = nullptr;
        IPersistFile* file = nullptr;
        const HRESULT hr = link_->QueryInterface(kIidPersistFile, reinterpret_cast<void**>(&file));
        if (FAILED(hr)) return hr;
        g_persistFile.Attach(file);
        *result = &g_persistFile;
        return hr;
    }
    void Release() override {
        link_->Release();
        link_ = nullptr;
    }

  private:
    IShellLinkW* link_ = nullptr;
};

Win32ShellLink g_shellLink;

}  // namespace

HResult CoInitialize() {
    return ::CoInitialize(nullptr);
}
void CoUninitialize() {
    ::CoUninitialize();
}

HResult CreateShellLink(ShellLink** result) {
    *result = nullptr;
    IShellLinkW* link = nullptr;
    const HRESULT hr = ::CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                          kIidShellLinkW, reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return hr;
    g_shellLink.Attach(link);
    *result = &g_shellLink;
    return hr;
}

}  // namespace platform
