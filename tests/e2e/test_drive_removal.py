"""Windows older than 8 and an EYEGAZE package from a USB flash drive: after Yes the
program waits up to a minute for the drive to go before it starts the installer tool, and
asks for the drive when it stays. Wine reports the Windows version set for the program
(a per-program Wine setting), so the same device and source run as Windows 7 and as
Windows 8. The Linux host counts as Windows 8 or later and never waits."""
import subprocess
import threading
import time

import pytest

from conftest import CAPTION, probe
from test_network_update import READY
from test_trust import received, record_path
from test_usb_update import pack

REMOVE = "Please remove the USB flash drive now."
PROGRAM_SETTINGS = r"HKCU\Software\Wine\AppDefaults\TalvexUpdater.exe"


@pytest.fixture
def reported_windows(target):
    """reported_windows("win7"): the Windows version Wine reports to TalvexUpdater.exe,
    until the test ends."""
    if target != "windows":
        pytest.skip("the Linux host counts as Windows 8 or later; only Wine reports Windows 7")

    def report(version):
        subprocess.run(["wine", "reg", "add", PROGRAM_SETTINGS, "/v", "Version", "/d", version, "/f"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    yield report
    subprocess.run(["wine", "reg", "delete", PROGRAM_SETTINGS, "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@pytest.fixture
def tool_record(updater, device, source, trusted_root, tmp_path):
    """A device with an EYEGAZE component and, of a type fetched after it, a VOICE
    component, a source with one package for each and the signed tool; the file where
    the tool records what it received."""
    device.describe("EYEGAZE", device.components / "EyeGaze")
    device.install(device.components / "EyeGaze" / "Tracker", "Tracker", "EYEGAZE", 2, 3, "2021-01-01")
    voice = device.components / "Voices" / "Anna"
    device.describe("VOICE", device.components / "Voices", voice)
    device.install(voice, "Anna", "VOICE", 3, 1, "2019-05-05")
    device.platform_library()
    source.tool_file(trusted_root / "signed.exe")
    gaze = source.package("tracker_2_04.upd", b"eye gaze package")
    anna = source.package("anna_3_02.upd", b"voice package")
    source.index("EYEGAZE", {"Tracker": [("2.03 2021-01-01", "2.04 2021-06-01", "tracker_2_04.upd", gaze)]})
    source.index("VOICE", {"Anna": [("3.01 2019-05-05", "3.02 2019-06-01", "anna_3_02.upd", anna)]})
    source.all_indexes()
    record, program_record = record_path(device, tmp_path)
    updater.extra_env["TALVEX_TOOL_RECORD"] = program_record
    return record


def test_windows_7_waits_for_the_drive_and_starts_the_tool_once_it_is_gone(
        updater, reported_windows, tool_record, source, usb_drive):
    reported_windows("win7")
    archive = usb_drive / "Talvex.update"
    pack(source, archive)
    seen = {}

    def take_the_drive_out_during_the_wait():
        # The question is up once it can be found; it has been answered once it is gone.
        deadline = time.monotonic() + 90
        while probe("box", CAPTION, "1000") is None and time.monotonic() < deadline:
            pass
        while probe("box", CAPTION, "0") is not None and time.monotonic() < deadline:
            time.sleep(0.2)
        time.sleep(5)
        seen["tool started before the drive went"] = tool_record.exists()
        seen["removed at"] = time.time()
        archive.unlink()

    helper = threading.Thread(target=take_the_drive_out_during_the_wait)
    result = updater(answers=["yes"], during=lambda process: helper.start())
    helper.join()

    assert [b.text for b in result.boxes] == [READY]  # no request to remove the drive
    assert result.exit_code == 1
    assert not seen["tool started before the drive went"]
    tool = received(tool_record)
    assert tool["command_line"] == "%08X" % result.pid
    assert tool_record.stat().st_mtime >= seen["removed at"]


def test_windows_7_asks_for_the_drive_after_a_minute_then_starts_the_tool(
        updater, reported_windows, tool_record, source, usb_drive):
    reported_windows("win7")
    pack(source, usb_drive / "Talvex.update")

    result = updater(answers=["yes"], timeout=240)

    assert [(b.text, b.buttons) for b in result.boxes] == [(READY, ["yes", "no"]), (REMOVE, ["ok"])]
    question, removal = result.boxes
    assert removal.caption == CAPTION
    assert removal.seen_at - question.seen_at >= 60  # sixty checks a second apart
    assert result.exit_code == 1
    received(tool_record)
    assert tool_record.stat().st_mtime >= removal.seen_at  # the tool starts once it is answered


@pytest.mark.parametrize("windows,road", [("win8", "usb"), ("win7", "network")])
def test_no_wait_on_windows_8_or_from_the_network(request, updater, reported_windows, tool_record, source,
                                                  windows, road):
    """The archive stays on the drive: a wait would end in the request to remove it."""
    reported_windows(windows)
    if road == "usb":
        pack(source, request.getfixturevalue("usb_drive") / "Talvex.update")
    else:
        source.serve()

    result = updater(answers=["yes"])

    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 1
    assert received(tool_record)["command_line"] == "%08X" % result.pid
