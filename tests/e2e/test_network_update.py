"""A network update from the first log line to the question, on both targets: a device
tree, a source served over HTTP, and what the program shows, fetches and writes."""
import re
import signal
import time
from xml.etree import ElementTree

import pytest

from conftest import never_started, probe, screenshot
from device import sign

CANNOT_CONNECT = ("Unable to connect to Update server. Please check your internet "
                  "connection and try again.")
CORRUPT = "The downloaded file is corrupt.&#xA; Please try again."
NO_UPDATES = "No updates are available at this time."
READY = "Ready to install the update.\n Continue ? "


def speech_device(device, source):
    """SOFTWARE: subfolder component Speech at 1.00; VOICE: one folder holding Anna 3.01 beta.
    The source moves Speech to 1.02 in two links and Anna to 3.02 in one."""
    software = device.components / "Software"
    device.describe("SOFTWARE", software)
    device.install(software / "Speech", "Speech", "SOFTWARE", 1, 0, "2020-01-01")
    voice = device.components / "VoiceData"
    device.describe("VOICE", device.components / "Voices", voice)
    device.install(voice, "Anna", "VOICE", 3, 1, "2019-05-05", "beta")
    device.platform_library()
    source.tool()
    sig_a = source.package("speech/speech_1_01.upd", b"first speech package")
    sig_b = source.package("speech/speech_1_02.upd", b"second speech package" * 1000)
    sig_c = source.package("anna_3_02.upd", b"voice package")
    source.index("SOFTWARE", {
        "Other": [("1.00 2020-01-01", "9", "other.upd", sig_a)],
        "Speech": [("1.00 2020-01-01", "1.01 2020-02-01", "speech/speech_1_01.upd", sig_a),
                   ("1.01 2020-02-01", "1.02 2020-03-01", "speech/speech_1_02.upd", sig_b)]})
    source.index("VOICE", {"Anna": [("3.01 beta 2019-05-05", "3.02 2019-06-01", "anna_3_02.upd", sig_c)]})
    source.all_indexes()


def packages_requested(source):
    return [r for r in source.requests() if r.endswith(".upd")]


def test_nothing_to_update(updater, device, source):
    device.describe("SOFTWARE", device.components / "Software")
    device.install(device.components / "Software" / "Speech", "Speech", "SOFTWARE", 1, 2, "2020-03-01")
    source.tool()
    source.index("SOFTWARE", {"Speech": [("1.00 2020-01-01", "1.01 2020-02-01", "a.upd", "00")]})
    source.all_indexes()
    source.serve()

    result = updater()

    assert [b.text for b in result.boxes] == [NO_UPDATES]
    assert result.exit_code == 0
    assert packages_requested(source) == []
    assert result.log.startswith("Please wait...\r\n")


def test_three_packages_over_two_components(updater, device, source):
    speech_device(device, source)
    source.serve()

    result = updater(answers=["no"], shot=f"{updater.target}-ready-question.png")

    assert [(b.text, b.buttons) for b in result.boxes] == [(READY, ["yes", "no"])]
    assert result.exit_code == 0
    assert packages_requested(source) == ["/update/speech/speech_1_01.upd",
                                          "/update/speech/speech_1_02.upd", "/update/anna_3_02.upd"]
    lines = re.findall(r"\r\nDownloading (\S+)\.\.\.\.* (Ok|Failed)", result.log)
    assert lines == [("speech_1_01.upd", "Ok"), ("speech_1_02.upd", "Ok"), ("anna_3_02.upd", "Ok")]
    # Everything stays in the temporary folder after the No.
    assert device.temp_files() == sorted(
        ["BXUpdateTool.exe", "UpdateInfo.xml", "speech_1_01.upd", "speech_1_02.upd", "anna_3_02.upd"]
        + [f"{t.lower()}.xml" for t in
           ["SOFTWARE", "ICONS", "LANGUAGE_PACKAGE", "MAP", "HW_LIBRARY", "EYEGAZE", "PLATFORM",
            "PRODUCT_CONFIG", "MASTER_CONFIG", "VOICE", "INSTALLER", "APP_SETUP", "OS_IMAGING",
            "RECOVERY", "SCRIPTS", "IMG_BOOT_ENV", "TAPFINDLE"]])
    raw = (device.temp / "UpdateInfo.xml").read_bytes()
    assert raw.startswith(b"\xff\xfe")
    info = ElementTree.fromstring(raw.decode("utf-16"))
    assert info.find("IsTargetHardware").text == "true"
    assert [u.text for u in info.find("UpdateList")] == ["speech_1_01.upd", "speech_1_02.upd", "anna_3_02.upd"]
    sep = "/" if updater.target == "linux" else "\\"
    assert info.find("LocationInfo/SOFTWARE/Path").text == \
        device.program_path(device.components / "Software") + sep
    assert info.find("LocationInfo/ICONS") is not None and len(info.find("LocationInfo/ICONS")) == 0


def test_yes_without_a_trusted_tool_starts_nothing(updater, device, source):
    speech_device(device, source)
    source.serve()

    result = updater(answers=["yes"])

    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 0  # the tool's code signature is not accepted: it never starts
    assert never_started(device.temp / "BXUpdateTool.record.json")


def test_wrong_signature(updater, device, source):
    speech_device(device, source)
    (source.folder / "speech" / "speech_1_02.upd").write_bytes(b"changed after signing")
    source.serve()

    result = updater()

    assert [b.text for b in result.boxes] == [CORRUPT]
    assert result.exit_code == 0
    assert packages_requested(source) == ["/update/speech/speech_1_01.upd"] + \
        ["/update/speech/speech_1_02.upd"] * 3
    assert "speech_1_02.upd" not in device.temp_files()
    assert "speech_1_01.upd" in device.temp_files()
    assert result.log.count("Downloading speech_1_02.upd... Failed") == 3


def test_source_without_the_tool(updater, device, source):
    speech_device(device, source)
    (source.folder / "BXUpdateTool.exe").unlink()
    source.serve()
    result = updater()
    assert [b.text for b in result.boxes] == [CANNOT_CONNECT]
    assert result.exit_code == 0
    assert source.requests() == ["/update/BXUpdateTool.exe"] * 3


def test_tool_with_another_description(updater, device, source):
    speech_device(device, source)
    source.tool("tool-other-case.exe")
    source.serve()
    result = updater()
    assert [b.text for b in result.boxes] == [CANNOT_CONNECT]
    assert source.requests() == ["/update/BXUpdateTool.exe"]


def slow_download(device, source, tmp_path, pause):
    """One SOFTWARE component whose only package the server sends half of, then pauses
    `pause` seconds before the rest."""
    device.describe("SOFTWARE", device.components / "Software")
    device.install(device.components / "Software" / "Speech", "Speech", "SOFTWARE", 1, 0, "2020-01-01")
    source.tool()
    generated = tmp_path / "generated.upd"  # what the server generates for the name
    generated.write_bytes(bytes((7 * i + 3) % 256 for i in range(1000)))
    source.index("SOFTWARE", {"Speech": [("1.00 2020-01-01", "1.01 2020-02-01", f"~pause{pause}/slow_1_01.upd",
                                          sign(generated))]})
    source.all_indexes()
    source.serve()


def when_downloading(action):
    """A `during` hook: runs `action` once the window shows the package's line."""
    def wait(process):
        for _ in range(100):
            window = probe("window", "1000") or {}
            if "Downloading slow_1_01.upd..." in window.get("log_text", ""):
                action()
                return
            time.sleep(0.1)
    return wait


def test_window_during_a_slow_download(updater, device, source, tmp_path):
    if updater.target != "windows":
        pytest.skip("the console program has no window")
    slow_download(device, source, tmp_path, 5)
    seen = {}

    def look():
        time.sleep(2.5)
        seen.update(probe("window", "1000"))
        screenshot("windows-downloading.png")

    result = updater(answers=["no"], during=when_downloading(look))

    assert [b.text for b in result.boxes] == [READY]
    # While the server pauses, the line has no outcome yet and dots keep coming.
    assert re.search(r"Downloading slow_1_01\.upd\.\.\.\.+$", seen["log_text"]), seen["log_text"]
    assert re.search(r"Downloading slow_1_01\.upd\.\.\.\.{3,} Ok", result.log), result.log


def test_ctrl_c_stops_the_console_run_silently(updater, device, source, tmp_path):
    if updater.target != "linux":
        pytest.skip("Ctrl+C belongs to the console program")
    speech_device(device, source)
    source.index("SOFTWARE", {"Speech": [("1.00 2020-01-01", "1.01 2020-02-01", "~pause20/slow.upd", "00")]})
    source.serve()

    def interrupt(process):
        for _ in range(300):
            if "/update/~pause20/slow.upd" in source.requests():
                break
            time.sleep(0.05)
        process.send_signal(signal.SIGINT)

    started = time.monotonic()
    result = updater(during=interrupt)

    assert result.boxes == []  # a cancelled run ends without any message
    assert result.exit_code == 0
    assert time.monotonic() - started < 15  # the paused transfer was abandoned
    assert source.requests().count("/update/~pause20/slow.upd") == 1


def test_about_dialog_opens_during_a_download(updater, device, source, tmp_path):
    if updater.target != "windows":
        pytest.skip("the console program has no window")
    slow_download(device, source, tmp_path, 4)
    about = {}

    result = updater(answers=["no"], during=when_downloading(lambda: about.update(probe("about", "5000") or {})))

    assert about.get("caption") == "About Updater"
    assert about["owner_class"] == "DUV_Talvex_Update_Checker_Class"
    texts = [(c["class"], c["text"]) for c in about["controls"]]
    assert ("Static", "Updater, Version 1.0") in texts
    assert ("Button", "OK") in texts
    # The download went on and the run reached its question.
    assert [b.text for b in result.boxes] == [READY]


def test_links_planted_in_the_temporary_folder_reach_nothing(updater, device, source, tmp_path):
    """A link planted during the run, after the folder was cleared, under the name of a
    package still to come leads nowhere: the package replaces the link, the file outside
    keeps its content."""
    if updater.target == "windows":
        pytest.skip("Wine shows a Linux link as a plain file and makes no Windows links")
    device.describe("SOFTWARE", device.components / "Software")
    device.install(device.components / "Software" / "Speech", "Speech", "SOFTWARE", 1, 0, "2020-01-01")
    source.tool()
    generated = tmp_path / "generated.upd"  # what the server generates for the slow name
    generated.write_bytes(bytes((7 * i + 3) % 256 for i in range(1000)))
    second = source.package("speech_1_02.upd", b"second speech package")
    source.index("SOFTWARE", {"Speech": [("1.00 2020-01-01", "1.01 2020-02-01", "~pause3/slow_1_01.upd", sign(generated)),
                                         ("1.01 2020-02-01", "1.02 2020-03-01", "speech_1_02.upd", second)]})
    source.all_indexes()
    source.serve()
    outside = tmp_path / "outside"
    outside.write_text("outside")

    def plant(process):
        deadline = time.monotonic() + 60
        while not (device.temp / "slow_1_01.upd").exists() and time.monotonic() < deadline:
            time.sleep(0.01)
        (device.temp / "speech_1_02.upd").symlink_to(outside)

    result = updater(answers=["no"], during=plant)

    assert [b.text for b in result.boxes] == [READY]
    assert outside.read_text() == "outside"
    assert not (device.temp / "speech_1_02.upd").is_symlink()
    assert (device.temp / "speech_1_02.upd").read_bytes() == b"second speech package"
