#!/usr/bin/env python3
"""Download speed and memory of the program's fetch against curl, in the same run.

Serves a 1 GiB and a 1 MiB file with nginx on 127.0.0.1 and downloads each with the
program's own code (bench/fetch_bench, built by the linux preset) and with `curl -s -o`,
pair by pair: the program, then curl, then the program again, and so on. Each pair gives
one ratio (the program's wall time over curl's), so a burst of load on this machine
touches both sides of a pair alike. Prints the median of the per-pair ratios with their
spread (min and max), each side's median wall, user and system time, and the peak
resident memory of the program's fetch.

Targets: on 1 GiB a median ratio of at most 0.8; peak memory under 16 MiB for both
sizes. On 1 MiB the download loop's 10 ms wait is the intended floor.

Both write their copy to the same folder, in memory (/dev/shm) when the machine has it,
so that disk write-back does not blur the comparison.

Usage: bench/fetch.py [--pairs N] [--work DIR] [--program PATH] [--sizes big,small]
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
FETCH = ROOT / "build" / "linux" / "bench" / "fetch_bench"
FILES = {"big": ("big.bin", 1 << 30), "small": ("small.bin", 1 << 20)}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Run:
    """One command's wall, user and system seconds and the peak RSS it reported (KiB)."""

    def __init__(self, cmd, env=None):
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True)
        err = proc.stderr.read()
        proc.stderr.close()
        _, status, usage = os.wait4(proc.pid, 0)
        self.wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)  # already reaped
        if proc.returncode != 0:
            raise SystemExit(f"failed ({proc.returncode}): {' '.join(map(str, cmd))}\n{err}")
        self.user, self.sys = usage.ru_utime, usage.ru_stime
        # The child's own VmHWM: the rusage maximum would also count the forking parent.
        peak = [int(l.split("=")[1]) for l in err.splitlines() if l.startswith("peak_rss_kib=")]
        self.peak_kib = peak[0] if peak else 0


def make_file(path, size):
    block = bytes((7 * i + 3) % 256 for i in range(1 << 20))
    with open(path, "wb") as f:
        for _ in range(size >> 20):
            f.write(block)


def wait_until_serving(nginx, url, seconds=20):
    """Polls the server until it answers (or gives up when nginx has ended)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if nginx.poll() is not None:
            raise SystemExit(f"nginx ended with {nginx.returncode}")
        try:
            with urllib.request.urlopen(url, timeout=1) as answer:
                answer.read()
                return
        except OSError:
            time.sleep(0.05)
    raise SystemExit(f"nginx did not answer {url} within {seconds} s")


def seconds(values):
    return f"{statistics.median(values):7.3f}"


def report(label, pairs):
    ours = [p[0] for p in pairs]
    theirs = [p[1] for p in pairs]
    ratios = [o.wall / t.wall for o, t in pairs]
    print(f"{label}: {len(pairs)} pairs, ratio program/curl (wall) median {statistics.median(ratios):.3f}, "
          f"min {min(ratios):.3f}, max {max(ratios):.3f}")
    print(f"  per-pair ratios in run order: {' '.join(f'{r:.3f}' for r in ratios)}")
    print("  median seconds     wall     user      sys")
    for name, runs in (("program", ours), ("curl", theirs)):
        print(f"  {name:<12} {seconds([r.wall for r in runs])}  {seconds([r.user for r in runs])}  "
              f"{seconds([r.sys for r in runs])}")
    print(f"  peak RSS of the program's fetch: {max(r.peak_kib for r in ours) / 1024:.1f} MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--work", default=None)
    parser.add_argument("--program", default=str(FETCH), help="the fetch_bench executable")
    parser.add_argument("--sizes", default="big,small", help="which files: big (1 GiB), small (1 MiB)")
    args = parser.parse_args()
    if args.pairs < 1:
        raise SystemExit("--pairs must be at least 1")
    program = Path(args.program)
    if not program.exists():
        raise SystemExit(f"{program} is missing: build the linux preset first (cmake --build --preset linux)")
    sizes = [FILES[s] for s in args.sizes.split(",")]

    work = Path(args.work or tempfile.mkdtemp(prefix="talvex-bench-"))
    served = work / "www" / "update"
    served.mkdir(parents=True, exist_ok=True)
    for name, size in sizes:
        if not (served / name).exists() or (served / name).stat().st_size != size:
            make_file(served / name, size)
    shm = Path("/dev/shm")
    tmp = Path(tempfile.mkdtemp(prefix="talvex-bench-", dir=shm if shm.is_dir() else work))
    out = tmp / "curl.out"
    port = free_port()
    conf = work / "nginx.conf"
    conf.write_text(f"""
daemon off; worker_processes 1; pid {work}/nginx.pid; error_log {work}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off; sendfile on;
  client_body_temp_path {work}/body; proxy_temp_path {work}/proxy;
  fastcgi_temp_path {work}/fastcgi; uwsgi_temp_path {work}/uwsgi; scgi_temp_path {work}/scgi;
  server {{ listen 127.0.0.1:{port}; root {work}/www; }}
}}
""")
    nginx = subprocess.Popen(["nginx", "-c", str(conf)], stderr=subprocess.DEVNULL)
    env = dict(os.environ, TMPDIR=str(tmp))
    server = f"http://127.0.0.1:{port}"
    try:
        wait_until_serving(nginx, f"{server}/update/{sizes[-1][0]}")
        for name, size in sizes:
            pairs = []
            for _ in range(args.pairs):
                ours = Run([str(program), server, name], env)
                theirs = Run(["curl", "-s", "-o", str(out), f"{server}/update/{name}"])
                pairs.append((ours, theirs))
            report(f"{name} ({size >> 20} MiB)", pairs)
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
