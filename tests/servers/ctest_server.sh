#!/usr/bin/env bash
# Starts or stops the fault server for a ctest run: ctest_server.sh start|stop DIR
# (DIR holds the port file, the pid file and the served root).
set -euo pipefail
dir=$2
case "$1" in
  start)
    mkdir -p "$dir/root"
    rm -f "$dir/port"
    python3 "$(dirname "$0")/fault_server.py" --port-file "$dir/port" --root "$dir/root" \
      >/dev/null 2>&1 &
    echo $! > "$dir/pid"
    for _ in $(seq 100); do [ -s "$dir/port" ] && exit 0; sleep 0.05; done
    echo "the test server did not start" >&2; exit 1 ;;
  stop)
    [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid" ;;
esac
