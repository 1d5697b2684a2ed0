#!/usr/bin/env python3
"""Archive extraction against `unzip -p` into a file, in the same run.

The program hands the window a turn after every 64 KiB block and waits 10 ms there, as
intended; that sets a floor of (blocks x 10 ms). Target: the program's time at most
1.05 x (floor + unzip's time). Prints both figures.

Usage: bench/extract.py [--runs N] [--work DIR]
"""
import argparse
import random
import statistics
import subprocess
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
EXTRACT = ROOT / "build" / "linux" / "bench" / "extract_bench"
SIZE = 256 << 20


def timed(cmd, **kw):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, **kw)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    work = Path(args.work or tempfile.mkdtemp(prefix="talvex-extract-"))
    work.mkdir(parents=True, exist_ok=True)
    archive = work / "Talvex.update"
    if not archive.exists():
        rng = random.Random(1)
        # Half random, half repeated text: an entry that deflate can partly compress.
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            with z.open("big.upd", "w", force_zip64=True) as entry:
                for i in range(SIZE // (1 << 20)):
                    entry.write(rng.randbytes(1 << 19) + (b"talvex update " * 37450)[: 1 << 19])
    ours, theirs = [], []
    for _ in range(args.runs):
        ours.append(timed([str(EXTRACT), str(archive), "big.upd", str(work / "ours.upd")]))
        with open(work / "theirs.upd", "wb") as out:
            theirs.append(timed(["unzip", "-p", str(archive), "big.upd"], stdout=out))
    o, t = statistics.median(ours), statistics.median(theirs)
    floor = (SIZE + 65535) // 65536 * 0.010
    print(f"256 MiB entry: program {o:.2f} s, unzip -p {t:.2f} s, pacing floor {floor:.2f} s, "
          f"program / (floor + unzip) = {o / (floor + t):.3f}")


if __name__ == "__main__":
    main()
