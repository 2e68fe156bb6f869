#!/usr/bin/env python3
"""Where a guest's CPU went: a Linux process-accounting file (acct(2),
version 3 records, as the emulated machine's init writes it over a job)
summed by command name, costliest first.

    process_accounting.py ACCT_FILE [ROWS]

Prints "command|CPU seconds|processes" lines. A process is counted when it
ends, with the CPU it spent itself (user and system); what it spent in its
children is theirs. The kernel's own threads never end and are not counted.
"""
import collections
import struct
import sys

# struct acct_v3 of <linux/acct.h>: 64 bytes, comp_t times in AHZ ticks.
RECORD = struct.Struct("<ccHIIIIIIf8H16s")
AHZ = 100
VERSION_3 = 3


def comp_t(value):
    """comp_t: a 13-bit mantissa and a 3-bit base-8 exponent."""
    return (value & 0x1FFF) << (3 * (value >> 13))


def summary(data):
    seconds = collections.Counter()
    processes = collections.Counter()
    for offset in range(0, len(data) - RECORD.size + 1, RECORD.size):
        fields = RECORD.unpack_from(data, offset)
        if fields[1][0] != VERSION_3:
            continue
        user, system = comp_t(fields[10]), comp_t(fields[11])
        name = fields[18].split(b"\0")[0].decode("utf-8", "replace") or "?"
        seconds[name] += (user + system) / AHZ
        processes[name] += 1
    return seconds, processes


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    rows = int(sys.argv[2]) if len(sys.argv) == 3 else None
    with open(sys.argv[1], "rb") as acct:
        seconds, processes = summary(acct.read())
    for name, spent in seconds.most_common(rows):
        print(f"{name}|{spent:.1f}|{processes[name]}")


if __name__ == "__main__":
    main()
