#!/usr/bin/env python3
"""Download speed and memory of the program's fetch against curl, in the same run.

Serves a 1 GiB and a 1 MiB file with nginx on 127.0.0.1 and downloads each with the
program's own code (bench/fetch_bench, built by the linux preset) and with
`curl -s -o`, alternating, several times. Prints the median times, their ratio (target:
at most 1.05) and the peak resident memory of the program's fetch (target: under 16 MiB
for both sizes).

Both write their copy to the same folder, in memory (/dev/shm) when the machine has it,
so that disk write-back does not blur the comparison.

Usage: bench/fetch.py [--runs N] [--work DIR]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
FETCH = ROOT / "build" / "linux" / "bench" / "fetch_bench"


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(cmd, env=None):
    """Runs a command; returns (seconds, the peak RSS in KiB it reports, or 0)."""
    start = time.perf_counter()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit(f"failed: {' '.join(map(str, cmd))}")
    # The child's own VmHWM: rusage would also count the memory of the forking parent.
    peak = [int(l.split("=")[1]) for l in proc.stderr.splitlines() if l.startswith("peak_rss_kib=")]
    return elapsed, peak[0] if peak else 0


def make_file(path, size):
    block = bytes((7 * i + 3) % 256 for i in range(1 << 20))
    with open(path, "wb") as f:
        for _ in range(size >> 20):
            f.write(block)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    if not FETCH.exists():
        raise SystemExit("build the linux preset first (cmake --build --preset linux)")

    work = Path(args.work or tempfile.mkdtemp(prefix="talvex-bench-"))
    served = work / "www" / "update"
    served.mkdir(parents=True, exist_ok=True)
    for name, size in (("big.bin", 1 << 30), ("small.bin", 1 << 20)):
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
    time.sleep(0.5)
    env = dict(os.environ, TMPDIR=str(tmp))
    server = f"http://127.0.0.1:{port}"
    try:
        results = {}
        for name in ("big.bin", "small.bin"):
            ours, theirs, rss = [], [], []
            for _ in range(args.runs):
                t, r = run([str(FETCH), server, name], env)
                ours.append(t)
                rss.append(r)
                t, _ = run(["curl", "-s", "-o", str(out), f"{server}/update/{name}"])
                theirs.append(t)
            results[name] = (statistics.median(ours), statistics.median(theirs), max(rss))
        for name, (ours, theirs, rss) in results.items():
            print(f"{name}: program {ours:.3f} s, curl {theirs:.3f} s, ratio {ours / theirs:.3f}, "
                  f"peak RSS of the program's fetch {rss / 1024:.1f} MiB")
    finally:
        nginx.terminate()
        nginx.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
