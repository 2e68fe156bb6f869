/*
 * Builds the folder's descriptor text by chaining Assign and Append into one fixed buffer; the &&
 * chain stops at the first piece that does not fit and returns false.
 */
#include "bundle/private_folder_descriptor.h"

bool IsElevatedToken(bool administratorsEnabled, const char16_t* userSid) {
    return administratorsEnabled || text::Equal(userSid, kLocalSystemSid);
}

bool MakePrivateFolderDescriptor(bool elevated, const char16_t* userSid,
                                 SecurityDescriptorText& descriptor) {
    constexpr char16_t kSystemAndAdministrators[] = u"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    if (elevated) {
        return descriptor.Assign(u"O:BAD:P") && descriptor.Append(kSystemAndAdministrators);
    }
    // Without elevation, userSid S-1-5-21-7 gives O:S-1-5-21-7D:P(A;OICI;FA;;;S-1-5-21-7) followed
    // by the SYSTEM and Administrators entries.
    return descriptor.Assign(u"O:") && descriptor.Append(userSid) &&
           descriptor.Append(u"D:P(A;OICI;FA;;;") && descriptor.Append(userSid) &&
           descriptor.Append(u")") && descriptor.Append(kSystemAndAdministrators);
}
