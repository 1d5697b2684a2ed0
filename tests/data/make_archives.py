#!/usr/bin/env python3
"""Makes the zip archives of the extraction tests with tools other than the program:
Info-ZIP's zip and Python's zipfile. Usage: make_archives.py FOLDER"""
import os
import shutil
import stat
import struct
import subprocess
import sys
import zipfile
import zlib
from pathlib import Path


def pattern(size):
    return bytes((7 * i + 3) % 256 for i in range(size))


def raw_zip(path, entries):
    """A zip archive of deflated entries whose compressed bytes are given as they are:
    entries of (name, compressed bytes, CRC-32 and size of the whole data)."""
    out, central = bytearray(), bytearray()
    for name, data, crc, size in entries:
        encoded = name.encode()
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, len(data), size,
                               len(encoded), 0, 0, 0, 0, 0, len(out)) + encoded
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(data), size, len(encoded), 0)
        out += encoded + data
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
    path.write_bytes(bytes(out + central + end))


def deflate(data, flush=zlib.Z_FINISH):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush(flush)


def main():
    out = Path(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    work = out / "work"
    (work / "pkg").mkdir(parents=True)
    (work / "Readme.TXT").write_text("read me\n" * 500)
    (work / "pkg" / "deep.upd").write_bytes(pattern(150000))
    (work / "empty.bin").write_bytes(b"")
    (work / "stored.bin").write_bytes(pattern(70000))
    (work / "readonly.upd").write_bytes(b"read only package")
    os.chmod(work / "readonly.upd", stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    infozip = out / "infozip.zip"
    subprocess.run(["zip", "-q", "-X", str(infozip), "Readme.TXT", "pkg/deep.upd", "empty.bin",
                    "readonly.upd"], cwd=work, check=True)
    subprocess.run(["zip", "-q", "-X", "-0", str(infozip), "stored.bin"], cwd=work, check=True)
    with zipfile.ZipFile(infozip) as z:  # Info-ZIP marks a file without write permission read-only
        assert z.getinfo("readonly.upd").external_attr & 1, "zip did not set the read-only bit"
        assert z.getinfo("stored.bin").compress_type == zipfile.ZIP_STORED

    with zipfile.ZipFile(out / "python.zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Case.upd", b"first of two")
        z.writestr("CASE.upd", b"second of two")
        ro = zipfile.ZipInfo("ro.upd")
        ro.external_attr = 0x01
        ro.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(ro, b"marked read-only")
        z.writestr(zipfile.ZipInfo("stored.upd"), pattern(1000))
        z.writestr("long/" + "n" * 1100 + ".upd", b"name longer than the name buffer")
        # At the program's name buffer of 1,024 bytes: a name of 1,023 bytes fits with its
        # terminating zero; one of 1,024 does not, and must not be taken for its first 1,023.
        z.writestr("b" * 1019 + ".upd", b"name of 1023 bytes")
        z.writestr("c" * 1020 + ".upd", b"name of 1024 bytes")
        # Names for the rule of the "Loading" line: ".upd" in the last component, as written.
        for name in ("x.upd.bin", "X.UPD", "pkg.upd/x.bin"):
            z.writestr(name, name.encode())

    # A deflated entry whose compressed data is damaged in the middle.
    damaged = out / "damaged.zip"
    with zipfile.ZipFile(damaged, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("broken.upd", os.urandom(200000))
        z.writestr("fine.upd", b"fine")
    data = bytearray(damaged.read_bytes())
    with zipfile.ZipFile(damaged) as z:
        info = z.getinfo("broken.upd")
    start = info.header_offset + 30 + len(info.filename) + len(info.extra)
    for i in range(start + 1000, start + 1100):
        data[i] ^= 0x5A
    damaged.write_bytes(bytes(data))

    # Deflate streams that fail to inflate, of compressible data (so no stored blocks): one
    # that turns invalid after 200000 good bytes (a block of the reserved type), one cut
    # short after half its compressed bytes. Each entry's size and CRC are the whole data's.
    whole = b"compressible text, " * 20000
    bad_block = deflate(whole[:200000], zlib.Z_FULL_FLUSH) + b"\x07" + bytes(16)
    complete = deflate(whole)
    raw_zip(out / "inflate.zip", [("bad-block.upd", bad_block, zlib.crc32(whole), len(whole)),
                                  ("cut-short.upd", complete[:len(complete) // 2], zlib.crc32(whole), len(whole)),
                                  ("whole.upd", complete, zlib.crc32(whole), len(whole))])

    (out / "not-a-zip.zip").write_bytes(b"this is not an archive")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
