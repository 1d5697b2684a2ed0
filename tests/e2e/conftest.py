"""Runs the real program, natively and under Wine, and answers its message boxes.

Build folders come from TALVEX_BUILD_LINUX and TALVEX_BUILD_WINDOWS (default:
build/linux and build/windows). The Windows runs need WINEPREFIX and DISPLAY, which
scripts/test sets up.
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = {
    "linux": Path(os.environ.get("TALVEX_BUILD_LINUX", ROOT / "build" / "linux")),
    "windows": Path(os.environ.get("TALVEX_BUILD_WINDOWS", ROOT / "build" / "windows")),
}
ARTIFACTS = Path(os.environ.get("TALVEX_TEST_ARTIFACTS", ROOT / "build" / "e2e-artifacts"))
CAPTION = "Talvex Updater"


@dataclass
class Box:
    caption: str
    text: str
    buttons: list
    owner_class: str = ""
    seen_at: float = 0.0  # when the harness found the box (time.time(); Windows runs only)


@dataclass
class RunResult:
    exit_code: int
    log: str
    boxes: list = field(default_factory=list)
    window: dict = field(default_factory=dict)
    pid: int = 0  # the updater's process id as the system gave it


def build_setting(target, name):
    """A cache variable of the build (the build settings live there)."""
    for line in (BUILD[target] / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    raise KeyError(name)


# The console asks "[caption] text" and then shows the buttons as "[OK] " or "[yes/no] ".
CONSOLE_BOX = re.compile(r"\n\[([^\]\n]+)\] (.*?)\n\[(OK|yes/no)\] \n?", re.S)


def run_linux(answers, env, timeout, during=None):
    exe = BUILD["linux"] / "TalvexUpdater"
    proc = subprocess.Popen([str(exe)], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if during:
        during(proc)
    stdout, _ = proc.communicate("".join(a + "\n" for a in answers).encode(), timeout=timeout)
    out = stdout.decode("utf-8")  # line ends kept as the program wrote them
    boxes = [Box(m.group(1), m.group(2), ["ok"] if m.group(3) == "OK" else ["yes", "no"])
             for m in CONSOLE_BOX.finditer(out)]
    log = CONSOLE_BOX.sub("", out)
    return RunResult(proc.returncode, log, boxes, pid=proc.pid)


def probe(*args, timeout=60):
    """Runs the window probe; its JSON answer, or None when it found nothing."""
    exe = BUILD["windows"] / "tools" / "window_probe.exe"
    # A file, not a pipe: a wineserver started by this call would hold a pipe open.
    with tempfile.TemporaryFile() as out:
        proc = subprocess.run(["wine", str(exe), *args], stdout=out,
                              stderr=subprocess.DEVNULL, timeout=timeout)
        out.seek(0)
        answer = out.read().decode("utf-8")
    if proc.returncode != 0:
        return None
    return json.loads(answer)


def screenshot(name):
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    path = ARTIFACTS / name
    subprocess.run(["import", "-window", "root", str(path)], check=True, timeout=30)
    return path


def run_windows(answers, env, timeout, shot=None, during=None, caption=CAPTION):
    exe = BUILD["windows"] / "TalvexUpdater.exe"
    proc = subprocess.Popen(["wine", str(exe)], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    if during:
        during(proc)
    boxes, window = [], {}
    answers = list(answers)
    deadline = time.monotonic() + timeout
    try:
        while proc.poll() is None and time.monotonic() < deadline:
            found = probe("box", caption, "2000")
            if found is None:
                continue
            window = probe("window", "1000") or window
            if shot:
                screenshot(shot)
                shot = None
            boxes.append(Box(**found, seen_at=time.time()))
            button = answers.pop(0) if "yes" in found["buttons"] and answers else \
                ("no" if "no" in found["buttons"] else "ok")
            probe("press", caption, button)
            # wait for this box to go before looking for the next one
            for _ in range(50):
                if proc.poll() is not None:
                    break
                time.sleep(0.1)
                gone = probe("box", caption, "0")
                if gone is None:
                    break
        code = proc.wait(timeout=max(1, deadline - time.monotonic()))
    finally:
        if proc.poll() is None:
            proc.kill()
    return RunResult(code, window.get("log_text", ""), boxes, window, window.get("pid", 0))


def never_started(record, seconds=3):
    """True when the installer tool has written no record within the time a started tool
    takes to write one: the system may start it after the updater has ended."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if record.exists():
            return False
        time.sleep(0.1)
    return not record.exists()


@pytest.fixture(scope="session")
def wineserver():
    """One persistent wineserver for the whole session: every wine call starts faster."""
    # (an already running wineserver of this prefix makes this call fail harmlessly)
    subprocess.run(["wineserver", "-p"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    yield
    subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@pytest.fixture(params=["linux", "windows"])
def target(request):
    if request.param == "windows":
        request.getfixturevalue("wineserver")
        if not (BUILD["windows"] / "TalvexUpdater.exe").exists():
            pytest.fail("the Windows build is missing: run scripts/test")
        if not os.environ.get("DISPLAY") or not shutil.which("wine"):
            pytest.fail("Windows runs need wine and an X display (scripts/test provides both)")
    return request.param


@pytest.fixture
def updater(target, tmp_path):
    """Runs the updater of the current target: updater(answers=[...], shot=name)."""
    env = dict(os.environ)
    if target == "linux":
        # The console program's temporary path and Windows folder. (Wine takes its own from
        # the prefix, and a changed TMPDIR would give it a second wineserver that the probe
        # cannot see.)
        (tmp_path / "tmp").mkdir(exist_ok=True)
        env["TMPDIR"] = str(tmp_path / "tmp")
        env["SYSTEMROOT"] = str(tmp_path / "windows")

    def run(answers=(), timeout=120, shot=None, during=None, caption=CAPTION):
        """`during(process)` runs while the program runs (Windows and Linux alike);
        under Wine, the boxes answered are those with `caption`. `run.extra_env` adds
        variables to the program's environment; None removes one."""
        run_env = {k: v for k, v in dict(env, **run.extra_env).items() if v is not None}
        if target == "linux":
            return run_linux(answers, run_env, timeout, during)
        return run_windows(answers, run_env, timeout, shot, during, caption)

    run.extra_env = {}

    run.target = target
    return run


@pytest.fixture
def device(target, tmp_path):
    from device import Device
    d = Device(target, tmp_path)
    yield d
    if target == "windows":
        d.clean()


@pytest.fixture
def source(target, tmp_path):
    from device import Source
    s = Source(target, tmp_path)
    yield s
    s.stop()


def empty_folder(folder):
    for path in folder.iterdir():
        shutil.rmtree(path) if path.is_dir() else path.unlink()


@pytest.fixture
def usb_drive(target, tmp_path, updater):
    """A folder the program sees as a removable drive: Wine's drive E: (of the removable
    type, see scripts/lib/wine.sh; its second such drive, F:, is emptied too) or the Linux
    host's test hook."""
    if target == "windows":
        prefix = Path(os.environ.get("WINEPREFIX", Path.home() / ".wine"))
        folder, second = prefix / "removable-e", prefix / "removable-f"
        if not folder.is_dir() or not second.is_dir():
            pytest.fail("the Wine prefix has no removable drives E: and F: (scripts/test prepares them)")
        empty_folder(folder)
        empty_folder(second)
        yield folder
        empty_folder(folder)
    else:
        folder = tmp_path / "usb"
        folder.mkdir()
        updater.extra_env["TALVEX_TEST_REMOVABLE_MEDIA"] = str(folder)
        yield folder


@pytest.fixture(scope="session")
def signed_tools():
    """Installer tool variants signed at test time (see pki.py)."""
    from pki import make_tools
    return make_tools(build_setting("linux", "TALVEX_INSTALLER_PUBLISHER"),
                      BUILD["linux"] / "tools" / "test-helpers" / "BXUpdateTool.exe")


@pytest.fixture
def trusted_root(target, signed_tools):
    if target == "windows":
        from pki import trust_root_in_wine
        trust_root_in_wine(BUILD["windows"] / "tools" / "trust_root.exe")
    return signed_tools
