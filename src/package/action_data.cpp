/*
 * Reads a deferred action's CustomActionData into the caller's buffer and splits it at tabs into
 * fields that point into that buffer, so the ActionData must outlive its fields. It also offers
 * small helpers the actions share: a yes test for property fields, the browser's folder, decimal
 * numbers for log lines, and writing log lines.
 */
#include "package/action_data.h"

#include <shlobj.h>

#include "platform/product_texts.h"
#include "platform/win32/win32_text.h"

namespace {

// Splits data in place at its tabs into at most kFieldCount fields.
void SplitFields(char16_t* data, const char16_t* fields[kFieldCount]) {
    static const char16_t kEmpty[] = u"";
    // Fields the data never reaches stay the empty string, never null.
    for (int i = 0; i < kFieldCount; ++i) fields[i] = kEmpty;
    int field = 0;
    fields[field] = data;
    for (char16_t* at = data; *at != 0; ++at) {
        // Once the last field is reached, later tabs stay inside it unsplit.
        if (*at != u'\t' || field + 1 == kFieldCount) continue;
        *at = 0;
        fields[++field] = at + 1;
    }
}

}  // namespace

bool ReadActionData(MSIHANDLE install, ActionData& data) {
    // MsiGetPropertyW fails, failing the read, when the data does not fit.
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

bool ComposeBrowserFolder(const char16_t* targetField, text::PathBuffer& folder) {
    if (targetField[0] != 0) return folder.Assign(targetField);
    return SUCCEEDED(
               SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, W(folder.Data()))) &&
           folder.Append(product::kProductFolderSuffix);
}

bool AppendDecimal(LineBuffer& line, DWORD number) {
    // Ten digits (4294967295 at most) plus the terminator.
    char16_t digits[11];
    wsprintfW(W(digits), L"%lu", number);
    return line.Append(digits);
}

void Log(MSIHANDLE install, const char16_t* line) {
    MSIHANDLE record = MsiCreateRecord(0);
    // Without a record the line is dropped.
    if (record == 0) return;
    MsiRecordSetStringW(record, 0, W(line));
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

UINT Fail(MSIHANDLE install, const char16_t* why) {
    Log(install, why);
    return ERROR_INSTALL_FAILURE;
}
