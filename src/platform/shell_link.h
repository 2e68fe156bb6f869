// COM and the shell link object, narrowed to the calls the shortcut step makes.
#pragma once

#include "platform/types.h"

namespace platform {

HResult CoInitialize();
void CoUninitialize();

class PersistFile {
  public:
    virtual HResult Save(const char16_t* path, bool remember) = 0;
    virtual void Release() = 0;

  protected:
    ~PersistFile() = default;
};

class ShellLink {
  public:
    virtual HResult SetPath(const char16_t* path) = 0;
    virtual HResult SetDescription(const char16_t* description) = 0;
    virtual HResult SetArguments(const char16_t* arguments) = 0;
    virtual HResult QueryPersistFile(PersistFile** result) = 0;
    virtual void Release() = 0;

  protected:
    ~ShellLink() = default;
};

// CoCreateInstance(CLSID_ShellLink, no outer, CLSCTX_INPROC_SERVER, IID_IShellLinkW).
HResult CreateShellLink(ShellLink** result);

}  // namespace platform
