#!/usr/bin/env python3
"""Package signature speed against md5sum, in the same run: both read the same 1 GiB file
(from the page cache after a first read), several times alternately. Prints the median
times and their ratio (target: at most 1.05).

Usage: bench/verify.py [--runs N] [--file PATH]
"""
import argparse
import statistics
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
VERIFY = ROOT / "build" / "linux" / "bench" / "verify_bench"


def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--file", default="/tmp/talvex-bench/www/update/big.bin")
    args = parser.parse_args()
    path = Path(args.file)
    if not path.exists() or path.stat().st_size != 1 << 30:
        path.parent.mkdir(parents=True, exist_ok=True)
        block = bytes((7 * i + 3) % 256 for i in range(1 << 20))
        with open(path, "wb") as f:
            for _ in range(1024):
                f.write(block)
    timed(["md5sum", str(path)])  # into the page cache
    ours, theirs = [], []
    for _ in range(args.runs):
        ours.append(timed([str(VERIFY), str(path)]))
        theirs.append(timed(["md5sum", str(path)]))
    o, t = statistics.median(ours), statistics.median(theirs)
    print(f"1 GiB: signature {o:.3f} s, md5sum {t:.3f} s, ratio {o / t:.3f}")


if __name__ == "__main__":
    main()
