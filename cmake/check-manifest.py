#!/usr/bin/env python3
"""Fails when a Windows executable carries no application manifest that runs
it as the invoking user: resource type RT_MANIFEST (24), id 1, whose
requestedExecutionLevel is asInvoker. Reads the PE resource directory itself.

usage: check-manifest.py FILE.exe...
"""
import re
import struct
import sys

RT_MANIFEST = 24


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    table = pe + 24 + optional_size
    found = []
    for i in range(count):
        _, vsize, va, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        found.append((va, max(vsize, raw_size), raw))
    return rsrc_rva, rsrc_size, found


def rva_to_offset(rva, found):
    for va, size, raw in found:
        if va <= rva < va + size:
            return rva - va + raw
    raise ValueError(f"RVA {rva:#x} in no section")


def entries(data, base, offset):
    named, ids = struct.unpack_from("<12xHH", data, base + offset)
    for i in range(named + ids):
        name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
        yield name, bool(target & 0x80000000), target & 0x7FFFFFFF


def manifests(path):
    data = open(path, "rb").read()
    rsrc_rva, rsrc_size, found = sections(data)
    if not rsrc_rva or not rsrc_size:
        return {}
    base = rva_to_offset(rsrc_rva, found)
    result = {}
    for type_id, is_dir, type_off in entries(data, base, 0):
        if type_id != RT_MANIFEST or not is_dir:
            continue
        for res_id, is_dir2, id_off in entries(data, base, type_off):
            if not is_dir2:
                continue
            for _, _, leaf in entries(data, base, id_off):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = rva_to_offset(rva, found)
                result[res_id] = data[start:start + size].decode("utf-8", "replace")
    return result


def main(paths):
    status = 0
    for path in paths:
        try:
            found = manifests(path)
        except (ValueError, struct.error, OSError) as e:
            print(f"FAIL {path}: {e}")
            status = 1
            continue
        text = found.get(1, "")
        if not text:
            print(f"FAIL {path}: no RT_MANIFEST resource 1")
            status = 1
        elif not re.search(r'<requestedExecutionLevel\s+level="asInvoker"', text):
            print(f"FAIL {path}: the manifest does not ask for asInvoker")
            status = 1
        else:
            print(f"ok   {path}: manifest with asInvoker")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
