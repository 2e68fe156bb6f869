/*
 * Reads SETUPTIMEOUT as decimal seconds: an empty field gives the default, while a non-digit,
 * zero, or a count past the longest bound is refused.
 */
#include "package/setup_timeout.h"

bool ReadSetupTimeout(const char16_t* field, platform::Dword& seconds) {
    if (field[0] == 0) {
        seconds = kDefaultSetupTimeoutSeconds;
        return true;
    }
    seconds = 0;
    for (const char16_t* digit = field; *digit != 0; ++digit) {
        if (*digit < u'0' || *digit > u'9') return false;
        seconds = seconds * 10 + static_cast<platform::Dword>(*digit - u'0');
        // Checking after each digit keeps seconds small enough that the next multiply by ten
        // cannot overflow a Dword.
        if (seconds > kLongestSetupTimeoutSeconds) return false;
    }
    return seconds != 0;
}
