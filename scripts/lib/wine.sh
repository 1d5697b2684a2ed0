# Sourced by scripts/test and scripts/demo: a Wine prefix for the Windows build and an X
# display for its windows (a virtual one from Xvfb when none is set).
export WINEPREFIX=${TALVEX_WINEPREFIX:-$HOME/.cache/talvex/wine}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}

talvex_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  TALVEX_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  trap 'kill $TALVEX_XVFB_PID 2>/dev/null || true' EXIT
}

talvex_prepare_wine() {
  if [ ! -f "$WINEPREFIX/.talvex-ready-4" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    # Wine draws the window frames itself, so windows have captions without a window
    # manager (and screenshots show them).
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # Drives E: and F: are folders of the prefix with the removable type: the USB tests
    # put their archives there (F: for the order of drives). (Wine reads its drives when
    # its server starts, so the drives are made here once rather than by each test.)
    for drive in e f; do
      wine reg add 'HKLM\Software\Wine\Drives' /v "$drive:" /d floppy /f >/dev/null 2>&1
      mkdir -p "$WINEPREFIX/removable-$drive"
      ln -sfn "$WINEPREFIX/removable-$drive" "$WINEPREFIX/dosdevices/$drive:"
    done
    wineserver -w
    touch "$WINEPREFIX/.talvex-ready-4"
  fi
}
