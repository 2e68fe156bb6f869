// Fake of the shell link object and its IPersistFile (platform/shell_link.h):
// records the links saved.
#include "platform/shell_link.h"
#include "fakes/fake_support.h"

namespace platform {

using namespace fake_windows;

namespace {

// Declared ahead because the persist object keeps a pointer back to the link it was obtained from.
struct LinkObject;

struct PersistObject final : PersistFile {
    explicit PersistObject(LinkObject* owner) : link(owner) {}
    HResult Save(const char16_t* path, bool remember) override;
    void Release() override {
        Record("IPersistFile::Release");
        --Get().liveLinkObjects;
        delete this;
    }
    // The link is not kept alive by this pointer; each object has its own Release that lowers
    // liveLinkObjects and deletes only itself.
    LinkObject* link;
};

struct LinkObject final : ShellLink {
    std::u16string target, description, arguments;
    // Lets a save tell an empty SetArguments call apart from none.
    bool hasArguments = false;
    HResult SetPath(const char16_t* path) override {
        Record("SetPath " + Utf8(Text(path)));
        target = Text(path);
        return kSOk;
    }
    HResult SetDescription(const char16_t* text) override {
        Record("SetDescription " + Utf8(Text(text)));
        description = Text(text);
        return kSOk;
    }
    HResult SetArguments(const char16_t* text) override {
        Record("SetArguments " + Utf8(Text(text)));
        Get().argumentsSet.push_back(Text(text));
        arguments = Text(text);
        hasArguments = true;
        return kSOk;
    }
    // The out pointer is cleared before the scripted failure check, so a failure leaves it null; a
    // success counts the new object as live.
    HResult QueryPersistFile(PersistFile** result) override {
        Record("QueryInterface IPersistFile");
        *result = nullptr;
        if (Failed(Get().queryPersistFileResult)) return Get().queryPersistFileResult;
        ++Get().liveLinkObjects;
        *result = new PersistObject(this);
        return kSOk;
    }
    void Release() override {
        Record("IShellLinkW::Release");
        --Get().liveLinkObjects;
        delete this;
    }
};

HResult PersistObject::Save(const char16_t* path, bool remember) {
    Record("Save " + Utf8(Text(path)));
    // The link's fields are read at save time, so setters called after QueryPersistFile still show
    // in the saved record.
    Get().savedLinks.push_back({Text(path), link->target, link->description, link->arguments,
                                link->hasArguments, remember});
    return kSOk;
}

}  // namespace

HResult CoInitialize() {
    Record("CoInitialize");
    return Get().coInitializeResult;
}

void CoUninitialize() {
    Record("CoUninitialize");
    ++Get().coUninitializeCalls;
}

HResult CreateShellLink(ShellLink** result) {
    Record("CoCreateInstance ShellLink");
    *result = nullptr;
    // Uses the same clear-then-fail order as QueryPersistFile.
    if (Failed(Get().createLinkResult)) return Get().createLinkResult;
    ++Get().liveLinkObjects;
    *result = new LinkObject();
    return kSOk;
}

}  // namespace platform
