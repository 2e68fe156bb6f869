#include "platform/running_programs.h"

#include <windows.h>
#include <restartmanager.h>
#include <tlhelp32.h>

#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace platform {

namespace {

void VisitModules(DWORD processId, ModuleVisitor visit, void* context) {
    HANDLE modules = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (modules == INVALID_HANDLE_VALUE) return;
    MODULEENTRY32W module;
    module.dwSize = sizeof(module);
    for (BOOL more = ::Module32FirstW(modules, &module); more;
         more = ::Module32NextW(modules, &module)) {
        visit(reinterpret_cast<const char16_t*>(module.szExePath), context);
    }
    ::CloseHandle(modules);
}

// Restart Manager's four calls, looked up once: it came with Windows Vista.
struct RestartManager {
    decltype(&::RmStartSession) startSession = SystemFunction<decltype(&::RmStartSession)>(
        SystemLibrary::RestartManager, "RmStartSession");
    decltype(&::RmRegisterResources) registerResources =
        SystemFunction<decltype(&::RmRegisterResources)>(SystemLibrary::RestartManager,
                                                         "RmRegisterResources");
    decltype(&::RmGetList) getList =
        SystemFunction<decltype(&::RmGetList)>(SystemLibrary::RestartManager, "RmGetList");
    decltype(&::RmEndSession) endSession =
        SystemFunction<decltype(&::RmEndSession)>(SystemLibrary::RestartManager, "RmEndSession");
};

}  // namespace

bool ForEachLoadedModule(ModuleVisitor visit, void* context) {
    HANDLE processes = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W process;
    process.dwSize = sizeof(process);
    BOOL more = ::Process32FirstW(processes, &process);
    const bool listed = more != FALSE;
    for (; more; more = ::Process32NextW(processes, &process)) {
        // 0 is the idle process, and would name this one.
        if (process.th32ProcessID != 0) VisitModules(process.th32ProcessID, visit, context);
    }
    ::CloseHandle(processes);
    return listed;
}

bool RestartManagerNamesAUser(const char16_t* path) {
    static const RestartManager manager;
    if (manager.startSession == nullptr || manager.registerResources == nullptr ||
        manager.getList == nullptr || manager.endSession == nullptr) {
        return false;
    }
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (manager.startSession(&session, 0, key) != ERROR_SUCCESS) return false;
    LPCWSTR files[1] = {W(path)};
    bool named = false;
    if (manager.registerResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        const DWORD result = manager.getList(session, &needed, &count, nullptr, &reasons);
        named = (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && needed > 0;
    }
    manager.endSession(session);
    return named;
}

}  // namespace platform
