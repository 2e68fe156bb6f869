#include "package/action_data.h"

#include "platform/win32/win32_text.h"

namespace {

// Splits data in place at its tabs into at most kFieldCount fields.
void SplitFields(char16_t* data, const char16_t* fields[kFieldCount]) {
    static const char16_t kEmpty[] = u"";
    for (int i = 0; i < kFieldCount; ++i) fields[i] = kEmpty;
    int field = 0;
    fields[field] = data;
    for (char16_t* at = data; *at != 0; ++at) {
        if (*at != u'\t' || field + 1 == kFieldCount) continue;
        *at = 0;
        fields[++field] = at + 1;
    }
}

}  // namespace

bool ReadActionData(MSIHANDLE install, ActionData& data) {
    DWORD units = DataBuffer::kCapacityUnits;
    if (MsiGetPropertyW(install, L"CustomActionData", W(data.text.Data()), &units) !=
        ERROR_SUCCESS) {
        Fail(install, u"Quillfern: the action's data could not be read");
        return false;
    }
    SplitFields(data.text.Data(), data.fields);
    return true;
}

bool IsSet(const char16_t* field) {
    return text::Equal(field, u"1");
}

void Log(MSIHANDLE install, const char16_t* line) {
    MSIHANDLE record = MsiCreateRecord(0);
    if (record == 0) return;
    MsiRecordSetStringW(record, 0, W(line));
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

UINT Fail(MSIHANDLE install, const char16_t* why) {
    Log(install, why);
    return ERROR_INSTALL_FAILURE;
}
