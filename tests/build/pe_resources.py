#!/usr/bin/env python3
"""Lists the resources of a PE file as "type id language size", and with
--dump TYPE ID writes that resource's bytes to standard output."""
import struct
import sys


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    for i in range(count):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode()
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, entry + 8)
        yield name, vaddr, max(vsize, rsize), raw


def resources(data):
    rsrc = [s for s in sections(data) if s[0] == ".rsrc"]
    if not rsrc:
        return
    _, vaddr, _, raw = rsrc[0]

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, raw + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, raw + offset + 16 + 8 * i)
            yield name, target

    for type_id, type_dir in entries(0):
        for res_id, res_dir in entries(type_dir & 0x7FFFFFFF):
            for lang, leaf in entries(res_dir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, raw + leaf)
                start = raw + rva - vaddr
                yield type_id, res_id, lang, data[start:start + size]


def main():
    data = open(sys.argv[1], "rb").read()
    if len(sys.argv) == 5 and sys.argv[2] == "--dump":
        for type_id, res_id, _, body in resources(data):
            if (type_id, res_id) == (int(sys.argv[3]), int(sys.argv[4])):
                sys.stdout.buffer.write(body)
                return 0
        return 1
    for type_id, res_id, lang, body in resources(data):
        print(type_id, res_id, lang, len(body))
    return 0


sys.exit(main())
