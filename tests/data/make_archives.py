#!/usr/bin/env python3
"""Makes the zip archives of the extraction tests with tools other than the program:
Info-ZIP's zip and Python's zipfile. Usage: make_archives.py FOLDER"""
import os
import shutil
import stat
import subprocess
import sys
import zipfile
from pathlib import Path


def pattern(size):
    return bytes((7 * i + 3) % 256 for i in range(size))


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

    (out / "not-a-zip.zip").write_bytes(b"this is not an archive")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
