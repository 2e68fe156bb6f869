#include "bundle/command_line_arguments.h"

#include "platform/text_buffer.h"

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

const char16_t* SkipBlanks(const char16_t* at) {
    while (IsBlank(*at)) ++at;
    return at;
}

std::size_t BackslashesAt(const char16_t* at) {
    std::size_t backslashes = 0;
    while (at[backslashes] == u'\\') ++backslashes;
    return backslashes;
}

}  // namespace

const char16_t* SkipProgramName(const char16_t* commandLine) {
    const char16_t* at = commandLine;
    if (*at == u'"') {
        ++at;
        while (*at != 0 && *at != u'"') ++at;
        if (*at == u'"') ++at;
    } else {
        while (*at != 0 && !IsBlank(*at)) ++at;
    }
    return SkipBlanks(at);
}

const char16_t* ReadArgument(const char16_t* at, LongText& value) {
    char16_t* units = value.Data();
    std::size_t length = 0;
    auto put = [&](char16_t unit, std::size_t count) {
        for (; count > 0 && length < LongText::kCapacityUnits - 1; --count) units[length++] = unit;
    };
    // The quotes counted since the last blank outside a quoted part: 1 while
    // inside one. Each unescaped quote adds one; a third is a literal quote
    // and starts the count over, outside; a run of quotes that leaves two
    // closes the part. So "" inside a quoted part is a quote that also ends
    // the part, where msvcrt's later rule would keep the part open.
    int quotes = 0;
    while (*at != 0 && (quotes != 0 || !IsBlank(*at))) {
        const std::size_t backslashes = BackslashesAt(at);
        if (at[backslashes] != u'"') {
            // Backslashes before anything but a quote stand for themselves.
            put(u'\\', backslashes);
            at += backslashes;
            if (backslashes == 0) put(*at++, 1);
            continue;
        }
        // 2n backslashes and a quote: n backslashes and a counted quote;
        // 2n+1: n backslashes and a literal quote.
        put(u'\\', backslashes / 2);
        at += backslashes;
        if (backslashes % 2 == 1) {
            put(u'"', 1);
            ++at;
        }
        for (; *at == u'"'; ++at) {
            if (++quotes == 3) {
                put(u'"', 1);
                quotes = 0;
            }
        }
        if (quotes == 2) quotes = 0;
    }
    units[length] = 0;
    return SkipBlanks(at);
}

bool AppendArgument(char16_t* buffer, std::size_t capacityUnits, const char16_t* argument) {
    bool plain = *argument != 0;
    for (const char16_t* at = argument; *at != 0; ++at) {
        plain = plain && !IsBlank(*at) && *at != u'"';
    }
    if (!text::AppendBounded(buffer, capacityUnits, u" ")) return false;
    // Without a quote, backslashes stand for themselves.
    if (plain) return text::AppendBounded(buffer, capacityUnits, argument);
    // Inside one quoted part, so that no quote is ever counted but the two
    // around it: n backslashes before a quote become 2n+1 and the quote, n
    // before the closing quote become 2n.
    if (!text::AppendBounded(buffer, capacityUnits, u"\"")) return false;
    for (const char16_t* at = argument;; ++at) {
        std::size_t backslashes = BackslashesAt(at);
        at += backslashes;
        if (*at == u'"' || *at == 0) backslashes = backslashes * 2 + (*at == u'"' ? 1 : 0);
        for (; backslashes > 0; --backslashes) {
            if (!text::AppendBounded(buffer, capacityUnits, u"\\")) return false;
        }
        const char16_t unit[] = {*at == 0 ? u'"' : *at, 0};
        if (!text::AppendBounded(buffer, capacityUnits, unit)) return false;
        if (*at == 0) return true;
    }
}
