#!/usr/bin/env python3
"""Checks the Windows zip without running anything: it holds exactly the files a user gets, in
one folder; every .exe is x86-64, imports only DLLs that come with Windows, carries version
information of this version and icons up to 256 pixels; the two programs are GUI programs and
vantelo-cli a console one.

Usage: check_zip.py ZIP VERSION. Prints one line per check and the size of each executable;
exits non-zero when a check fails.
"""
import re
import struct
import sys
import zipfile

# The end-to-end harness, on PYTHONPATH through scripts/wine_env.sh.
from harness import check, report

LICENSES = ["CLI11.txt", "gcc-runtime.txt", "mingw-w64-runtime.txt", "nlohmann-json.txt", "stb.txt"]
FILES = ["Vantelo.exe", "Dovrel.exe", "vantelo-cli.exe", "Vantelo.ini", "Dovrel.ini", "help.htm",
         "README.txt"] + ["licenses/" + name for name in LICENSES]
GUI, CONSOLE = 2, 3
SUBSYSTEM = {"Vantelo.exe": GUI, "Dovrel.exe": GUI, "vantelo-cli.exe": CONSOLE}
# DLLs that every Windows installation has. The C and C++ runtimes, libgcc and winpthreads must be
# linked in, never imported: a user has no libstdc++-6.dll or libwinpthread-1.dll.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ws2_32.dll", "iphlpapi.dll",
               "winmm.dll", "msvcrt.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "comdlg32.dll",
               "comctl32.dll", "shlwapi.dll", "winspool.drv", "version.dll", "imm32.dll", "ntdll.dll",
               "bcrypt.dll", "secur32.dll", "crypt32.dll"}
RT_ICON_GROUP, RT_VERSION = 14, 16
MACHINE_AMD64 = 0x8664


class PeFile:
    """The parts of a PE image the checks need: machine, subsystem, imports, resources."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        self.machine, sections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ image")
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        count = struct.unpack_from("<I", data, opt + 108)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(count)]
        self.sections = []
        for i in range(sections):
            _, vsize, va, raw_size, raw = struct.unpack_from("<8sIIII", data, opt + opt_size + 40 * i)
            self.sections.append((va, max(vsize, raw_size), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError(f"RVA {rva:#x} outside every section")

    def cstring(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        """Names of the DLLs in the import and the delay-load import tables."""
        names = []
        for index, size_of_entry, name_field in ((1, 20, 12), (13, 32, 4)):
            if index >= len(self.directories) or self.directories[index][0] == 0:
                continue
            at = self.offset(self.directories[index][0])
            while True:
                entry = self.data[at:at + size_of_entry]
                if entry == b"\0" * size_of_entry:
                    break
                names.append(self.cstring(struct.unpack_from("<I", entry, name_field)[0]))
                at += size_of_entry
        return names

    def resources(self, kind):
        """The data of every resource of type `kind` (every name, every language)."""
        if len(self.directories) <= 2 or self.directories[2][0] == 0:
            return []
        base = self.offset(self.directories[2][0])

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)

        found = []

        def walk(directory, depth):
            for ident, target in entries(directory):
                if depth == 0 and ident != kind:
                    continue
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, depth + 1)
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    found.append(self.data[self.offset(rva):self.offset(rva) + size])

        walk(0, 0)
        return found


def version_info(block):
    """(file version numbers, {string name: value}) of a VS_VERSIONINFO block."""
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", block, fixed + 8)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    text = block.decode("utf-16-le", "replace")
    strings = {}
    for key in ("FileVersion", "ProductVersion", "OriginalFilename", "ProductName", "FileDescription"):
        m = re.search(key + "\0+([^\0]+)", text)
        if m:
            strings[key] = m.group(1)
    return numbers, strings


def icon_sizes(group):
    """Pixel sizes of the images of an icon group (0 in the entry means 256)."""
    count = struct.unpack_from("<H", group, 4)[0]
    return sorted({group[6 + 14 * i] or 256 for i in range(count)})


def main():
    path, version = sys.argv[1], sys.argv[2]
    folder = f"Vantelo-{version}-win64/"
    with zipfile.ZipFile(path) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        want = sorted(folder + f for f in FILES)
        check(names == want, f"the zip holds exactly the {len(want)} files in one folder {folder}"
              + ("" if names == want else f" (extra: {sorted(set(names) - set(want))}, "
                 f"missing: {sorted(set(want) - set(names))})"))
        numbers = tuple(int(n) for n in version.split(".")) + (0,)
        for exe, subsystem in SUBSYSTEM.items():
            if folder + exe not in names:
                continue
            data = z.read(folder + exe)
            print(f"     {exe}: {len(data)} bytes ({len(data) / 1e6:.2f} MB)")
            try:
                pe = PeFile(data)
            except ValueError as e:
                check(False, f"{exe} is a PE32+ image ({e})")
                continue
            check(pe.machine == MACHINE_AMD64, f"{exe} is x86-64 (machine {pe.machine:#x})")
            kind = {GUI: "GUI", CONSOLE: "console"}[subsystem]
            check(pe.subsystem == subsystem, f"{exe} is a {kind} program (subsystem {pe.subsystem})")
            dlls = pe.imports()
            foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS]
            check(bool(dlls) and not foreign, f"{exe} imports only system DLLs ({', '.join(dlls)})"
                  + (f"; not system DLLs: {foreign}" if foreign else ""))
            blocks = pe.resources(RT_VERSION)
            if not blocks:
                check(False, f"{exe} carries version information")
            else:
                got, strings = version_info(blocks[0])
                check(got == numbers and strings.get("FileVersion") == version
                      and strings.get("ProductVersion") == version
                      and strings.get("OriginalFilename") == exe,
                      f"{exe} carries version information {'.'.join(map(str, got))} {strings}")
            groups = pe.resources(RT_ICON_GROUP)
            sizes = icon_sizes(groups[0]) if groups else []
            check({16, 32, 48, 256} <= set(sizes), f"{exe} has an icon with sizes {sizes}")
            check(b".debug_info" not in data and b".debug_line" not in data, f"{exe} is stripped")
    return report()


if __name__ == "__main__":
    sys.exit(main())
