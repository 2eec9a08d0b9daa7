"""The version resource of a Windows PE file (a DLL or an EXE), read natively:
the fixed file and product versions and the StringFileInfo texts.

  python3 packaging/pe_version.py FILE...   prints each file's versions
"""
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


class PeError(Exception):
    pass


def _u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def _u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def _sections(data):
    if data[:2] != b"MZ":
        raise PeError("no MZ header")
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE header")
    count = _u16(data, pe + 6)
    optional_size = _u16(data, pe + 20)
    optional = pe + 24
    magic = _u16(data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    sections = []
    for index in range(count):
        entry = table + 40 * index
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, entry + 8)
        sections.append((rva, max(virtual_size, raw_size), raw_offset))
    return sections, resource_rva, resource_size


def _offset(sections, rva):
    for start, size, raw in sections:
        if start <= rva < start + size:
            return raw + rva - start
    raise PeError(f"address 0x{rva:x} lies in no section")


def _first_entry(data, directory, wanted_id=None):
    """The first entry of a resource directory (or the one with wanted_id)."""
    named, numbered = _u16(data, directory + 12), _u16(data, directory + 14)
    for index in range(named + numbered):
        name, target = struct.unpack_from("<II", data, directory + 16 + 8 * index)
        if wanted_id is None or (not name & 0x80000000 and name == wanted_id):
            return target
    return None


def _version_block(data):
    sections, rva, size = _sections(data)
    if not rva or not size:
        raise PeError("no resources")
    root = _offset(sections, rva)
    entry = _first_entry(data, root, RT_VERSION)
    if entry is None:
        raise PeError("no version resource")
    for _ in range(2):  # the name, then the language
        if not entry & 0x80000000:
            raise PeError("malformed resource directory")
        entry = _first_entry(data, root + (entry & 0x7FFFFFFF))
        if entry is None:
            raise PeError("empty resource directory")
    data_rva, data_size = struct.unpack_from("<II", data, root + entry)
    start = _offset(sections, data_rva)
    return data[start:start + data_size]


def _align(offset):
    return (offset + 3) & ~3


def _walk(block, offset, end, strings):
    """Reads one version node at offset (and its children into strings)."""
    length, value_length, value_type = struct.unpack_from("<HHH", block, offset)
    node_end = min(offset + length, end)
    key_start = offset + 6
    key_end = key_start
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[key_start:key_end].decode("utf-16-le")
    value_start = _align(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = block[value_start:value_start + value_bytes]
    child = _align(value_start + value_bytes)
    if value_type == 1 and key not in ("StringFileInfo", "VarFileInfo") and child >= node_end:
        strings[key] = value.decode("utf-16-le").rstrip("\0")
    while child < node_end:
        child_length = _u16(block, child)
        if child_length == 0:
            break
        _walk(block, child, node_end, strings)
        child = _align(child + child_length)
    return key, value


def read_version(path):
    """{'file': (a, b, c, d), 'product': (a, b, c, d), 'strings': {key: text}}."""
    with open(path, "rb") as image:
        data = image.read()
    block = _version_block(data)
    strings = {}
    key, fixed = _walk(block, 0, len(block), strings)
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or _u32(fixed, 0) != FIXED_SIGNATURE:
        raise PeError("no fixed version information")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def parts(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return {"file": parts(file_ms, file_ls), "product": parts(product_ms, product_ls),
            "strings": strings}


def pe_timestamp(path):
    """The link time in the PE file header (0 when none was written)."""
    with open(path, "rb") as image:
        data = image.read(4096)
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE header")
    return _u32(data, pe + 8)


def dotted(parts):
    return ".".join(str(part) for part in parts)


if __name__ == "__main__":
    for name in sys.argv[1:]:
        info = read_version(name)
        print(f"{name}: file {dotted(info['file'])}, product {dotted(info['product'])}, "
              f"{info['strings']}")
