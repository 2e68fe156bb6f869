#include "platform/running_programs.h"

#include <windows.h>
#include <restartmanager.h>
#include <tlhelp32.h>

#include "platform/win32/system_function.h"
#include "platform/win32/win32_text.h"

namespace platform {

namespace {

// False when the process's modules could not be listed, unless it ended
// before they were asked for.
bool VisitModules(DWORD processId, ModuleVisitor visit, void* context) {
    HANDLE modules = INVALID_HANDLE_VALUE;
    // The snapshot fails with ERROR_BAD_LENGTH while the process loads or
    // unloads a module; asked again, it answers.
    for (int attempt = 0; attempt < 16 && modules == INVALID_HANDLE_VALUE; ++attempt) {
        modules = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
        if (modules == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_BAD_LENGTH) break;
    }
    // A process that has ended maps nothing: its identifier is then invalid.
    if (modules == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    MODULEENTRY32W module;
    module.dwSize = sizeof(module);
    for (BOOL more = ::Module32FirstW(modules, &module); more;
         more = ::Module32NextW(modules, &module)) {
        visit(U(module.szExePath), context);
    }
    ::CloseHandle(modules);
    return true;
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
    bool whole = more != FALSE;
    for (; more; more = ::Process32NextW(processes, &process)) {
        // 0 is the idle process, and would name this one; 4 is the System
        // process, the kernel's, which maps no file of a folder.
        if (process.th32ProcessID == 0 || process.th32ProcessID == 4) continue;
        if (!VisitModules(process.th32ProcessID, visit, context)) whole = false;
    }
    ::CloseHandle(processes);
    return whole;
}

RestartManagerAnswer AskRestartManager(const char16_t* path) {
    static const RestartManager manager;
    if (manager.startSession == nullptr || manager.registerResources == nullptr ||
        manager.getList == nullptr || manager.endSession == nullptr) {
        return RestartManagerAnswer::CannotAnswer;
    }
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (manager.startSession(&session, 0, key) != ERROR_SUCCESS) {
        return RestartManagerAnswer::CannotAnswer;
    }
    LPCWSTR files[1] = {W(path)};
    RestartManagerAnswer answer = RestartManagerAnswer::CannotAnswer;
    if (manager.registerResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        // Asked for no entries: ERROR_MORE_DATA when it has some.
        const DWORD result = manager.getList(session, &needed, &count, nullptr, &reasons);
        if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && needed > 0)) {
            answer = RestartManagerAnswer::NamesAUser;
        } else if (result == ERROR_SUCCESS) {
            answer = RestartManagerAnswer::NamesNobody;
        }
    }
    manager.endSession(session);
    return answer;
}

}  // namespace platform
