#include "platform/shell_link.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/win32/win32_text.h"

namespace platform {

namespace {

class Win32PersistFile final : public PersistFile {
  public:
    explicit Win32PersistFile(IPersistFile* file) : file_(file) {}
    HResult Save(const char16_t* path, bool remember) override {
        return file_->Save(W(path), remember ? TRUE : FALSE);
    }
    void Release() override {
        file_->Release();
        delete this;
    }

  private:
    IPersistFile* file_;
};

class Win32ShellLink final : public ShellLink {
  public:
    explicit Win32ShellLink(IShellLinkW* link) : link_(link) {}
    HResult SetPath(const char16_t* path) override { return link_->SetPath(W(path)); }
    HResult SetDescription(const char16_t* text) override { return link_->SetDescription(W(text)); }
    HResult SetArguments(const char16_t* text) override { return link_->SetArguments(W(text)); }
    HResult QueryPersistFile(PersistFile** result) override {
        *result = nullptr;
        IPersistFile* file = nullptr;
        const HRESULT hr = link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (FAILED(hr)) return hr;
        *result = new Win32PersistFile(file);
        return hr;
    }
    void Release() override {
        link_->Release();
        delete this;
    }

  private:
    IShellLinkW* link_;
};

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
    const HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IShellLinkW, reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return hr;
    *result = new Win32ShellLink(link);
    return hr;
}

}  // namespace platform
