#include "bundle/setup_command_line.h"

#include "bundle/absolute_folder.h"
#include "platform/text_buffer.h"

namespace {

constexpr char16_t kPathSwitch[] = u"--path=";
constexpr std::size_t kPathSwitchUnits = 7;

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// The end of the program name, by CommandLineToArgvW's rule for it: up to
// the closing quote when it starts with one, else up to the first blank.
const char16_t* SkipProgramName(const char16_t* at) {
    if (*at == u'"') {
        ++at;
        while (*at != 0 && *at != u'"') ++at;
        return *at == u'"' ? at + 1 : at;
    }
    while (*at != 0 && !IsBlank(*at)) ++at;
    return at;
}

// Reads one argument from at by the rules of CommandLineToArgvW: blanks
// outside quotes end it, 2n backslashes and a quote give n backslashes and
// open or close a quoted part, 2n+1 backslashes and a quote give n
// backslashes and a quote. Its text goes into value (cut at its capacity);
// returns where the argument ends.
const char16_t* ReadArgument(const char16_t* at, LongText& value) {
    value.Assign(u"");
    char16_t* units = value.Data();
    std::size_t length = 0;
    auto put = [&](char16_t unit) {
        if (length < LongText::kCapacityUnits - 1) units[length++] = unit;
    };
    bool quoted = false;
    while (*at != 0 && (quoted || !IsBlank(*at))) {
        std::size_t backslashes = 0;
        while (at[backslashes] == u'\\') ++backslashes;
        if (at[backslashes] == u'"') {
            for (std::size_t i = 0; i < backslashes / 2; ++i) put(u'\\');
            if (backslashes % 2 == 1) {
                put(u'"');
            } else if (quoted && at[backslashes + 1] == u'"') {
                // "" inside quotes is one quote, as CommandLineToArgvW reads it.
                put(u'"');
                ++at;
            } else {
                quoted = !quoted;
            }
            at += backslashes + 1;
        } else if (backslashes > 0) {
            for (std::size_t i = 0; i < backslashes; ++i) put(u'\\');
            at += backslashes;
        } else {
            put(*at++);
        }
    }
    units[length] = 0;
    return at;
}

// Appends "--path=" and folder as one argument: quoted when it holds a
// blank, with the backslashes before the closing quote doubled so that they
// stay backslashes.
bool AppendPathArgument(char16_t* buffer, std::size_t capacityUnits, const char16_t* folder) {
    bool blank = false;
    for (const char16_t* at = folder; *at != 0; ++at) blank = blank || IsBlank(*at);
    if (!blank) {
        return text::AppendBounded(buffer, capacityUnits, kPathSwitch) &&
               text::AppendBounded(buffer, capacityUnits, folder);
    }
    if (!text::AppendBounded(buffer, capacityUnits, u"\"--path=") ||
        !text::AppendBounded(buffer, capacityUnits, folder)) {
        return false;
    }
    std::size_t trailing = 0;
    for (std::size_t at = text::Length(folder); at > 0 && folder[at - 1] == u'\\'; --at) {
        ++trailing;
    }
    for (std::size_t i = 0; i < trailing; ++i) {
        if (!text::AppendBounded(buffer, capacityUnits, u"\\")) return false;
    }
    return text::AppendBounded(buffer, capacityUnits, u"\"");
}

bool StartsWith(const char16_t* value, const char16_t* prefix) {
    while (*prefix != 0 && *value == *prefix) ++value, ++prefix;
    return *prefix == 0;
}

// Appends the units from begin up to end.
bool AppendRange(char16_t* buffer, std::size_t capacityUnits, const char16_t* begin,
                 const char16_t* end) {
    std::size_t at = text::Length(buffer);
    for (; begin != end; ++begin) {
        if (at + 1 >= capacityUnits) return false;
        buffer[at++] = *begin;
    }
    buffer[at] = 0;
    return true;
}

}  // namespace

bool MakeSetupCommandLine(const char16_t* bundleCommandLine, const char16_t* currentFolder,
                          const char16_t* setupPath, char16_t* buffer, std::size_t capacityUnits) {
    if (capacityUnits == 0) return false;
    buffer[0] = 0;
    if (!text::AppendBounded(buffer, capacityUnits, u"\"") ||
        !text::AppendBounded(buffer, capacityUnits, setupPath) ||
        !text::AppendBounded(buffer, capacityUnits, u"\"")) {
        return false;
    }
    // 64 KiB each: the main thread's stack holds them.
    LongText value;
    LongText folder;
    const char16_t* copied = SkipProgramName(bundleCommandLine);
    const char16_t* at = copied;
    bool targetSeen = false;
    while (*at != 0) {
        while (IsBlank(*at)) ++at;
        if (*at == 0) break;
        const char16_t* begin = at;
        at = ReadArgument(at, value);
        // Setup's own reading: the first argument holding "--path=" with a
        // text after it names the target, the later ones are ignored.
        if (targetSeen || !text::Contains(value.Get(), kPathSwitch) ||
            value.LengthUnits() <= kPathSwitchUnits) {
            continue;
        }
        targetSeen = true;
        if (!StartsWith(value.Get(), kPathSwitch) ||
            !MakeAbsoluteFolder(value.Get() + kPathSwitchUnits, currentFolder, folder)) {
            continue;
        }
        if (!AppendRange(buffer, capacityUnits, copied, begin) ||
            !AppendPathArgument(buffer, capacityUnits, folder.Get())) {
            return false;
        }
        copied = at;
    }
    return AppendRange(buffer, capacityUnits, copied, at);
}
