// Who may open the bundle's private folder and whose it is, chosen from what
// the bundle's token holds, in the security descriptor language of Windows
// 2000 and later (the mandatory labels of Vista and later are not used: XP
// knows none, and the list of who may open the folder suffices).
#pragma once

#include "platform/text_buffer.h"

// A descriptor's text: an owner and three entries of a SID of at most 68
// characters each fit with room to spare.
using SecurityDescriptorText = text::TextBuffer<256>;

// The LocalSystem account's SID, as text.
constexpr char16_t kLocalSystemSid[] = u"S-1-5-18";

// Whether the bundle runs elevated: its token has the Administrators group
// enabled (an administrator's unelevated token holds it for denying only), or
// its user is LocalSystem. userSid: the token's user as text.
bool IsElevatedToken(bool administratorsEnabled, const char16_t* userSid);

// Writes into descriptor the folder's descriptor: a protected access list,
// inherited by everything made in the folder, that gives full access to
// SYSTEM and the Administrators only when elevated, then owned by the
// Administrators, so that no program of the user's unelevated ones may open
// anything inside nor rewrite the list through an owner's rights; without
// elevation the user (its owner), SYSTEM and the Administrators. False when
// it does not fit.
bool MakePrivateFolderDescriptor(bool elevated, const char16_t* userSid,
                                 SecurityDescriptorText& descriptor);
