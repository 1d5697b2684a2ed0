"""Faults of the machine during a run: the disk fills up while a package is written, and
another program holds a package file open. The package fails, nothing of it stays, the
run ends with the message for a failed package, and everything else is kept."""
import contextlib
import os
import subprocess
import time

import pytest

from conftest import BUILD
from test_network_update import CORRUPT, packages_requested, speech_device
from test_usb_update import pack


@contextlib.contextmanager
def small_disk(folder, size):
    """A tmpfs of `size` bytes mounted on `folder` (needs root)."""
    folder.mkdir(parents=True, exist_ok=True)
    if os.geteuid() != 0:
        pytest.skip("mounting a small file system needs root")
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)], check=True)
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", str(folder)], check=False)


def big_second_package(source):
    """The speech chain of speech_device with a second package of 4 MiB (random, so that
    no archive compresses it)."""
    first = source.package("speech/speech_1_01.upd", b"first speech package")
    big = source.package("speech/speech_1_02.upd", os.urandom(4 << 20))
    source.index("SOFTWARE", {"Speech": [("1.00 2020-01-01", "1.01 2020-02-01", "speech/speech_1_01.upd", first),
                                         ("1.01 2020-02-01", "1.02 2020-03-01", "speech/speech_1_02.upd", big)]})


@pytest.mark.parametrize("road", ["network", "usb"])
def test_a_full_disk_fails_the_package_and_keeps_nothing_of_it(request, updater, device, source, tmp_path, road):
    speech_device(device, source)
    big_second_package(source)
    if road == "usb":
        pack(source, request.getfixturevalue("usb_drive") / "Talvex.update")
    else:
        source.serve()
    # Room for the tool, the indexes and the small packages, not for the big one. The small
    # disk holds the temporary path; the working folder is made on it as usual (a mount
    # point is no plain folder: the program would refuse it as the working folder).
    size = (source.folder / "BXUpdateTool.exe").stat().st_size + (512 << 10)
    if updater.target == "linux":
        mount = tmp_path / "small"
        updater.extra_env["TMPDIR"] = str(mount)
    else:
        mount = device.temp.parent
    temp = mount / "DUV_Talvex_Software_Updates"

    with small_disk(mount, size):
        result = updater()
        left = {p.name: p.stat().st_size for p in temp.iterdir()}

    assert [b.text for b in result.boxes] == [CORRUPT]
    assert result.exit_code == 0
    assert "speech_1_02.upd" not in left
    assert left["speech_1_01.upd"] == len(b"first speech package")
    assert "BXUpdateTool.exe" in left
    verb = "Downloading" if road == "network" else "Loading"
    assert f"{verb} speech_1_02.upd... Failed" in result.log


def test_a_package_held_by_another_program_is_never_requested(updater, device, source, tmp_path):
    if updater.target != "windows":
        pytest.skip("a Linux file cannot be held against removal; the run clears it first")
    speech_device(device, source)
    source.serve()
    device.temp.mkdir(parents=True, exist_ok=True)
    held = device.temp / "speech_1_02.upd"
    holder = subprocess.Popen(["wine", str(BUILD["windows"] / "tools" / "hold_file.exe"),
                               device.program_path(held), "120"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    try:
        assert holder.stdout.readline().strip() == b"held"
        result = updater()
    finally:
        holder.kill()
        holder.wait()

    assert [b.text for b in result.boxes] == [CORRUPT]
    assert result.exit_code == 0
    assert result.log.count("Downloading speech_1_02.upd... Failed") == 3
    assert packages_requested(source) == ["/update/speech/speech_1_01.upd"]
