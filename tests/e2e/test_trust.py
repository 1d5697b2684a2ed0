"""Only an installer tool signed by the configured publisher is ever started, with the
updater's process id and the temporary folder; every other tool ends the run silently."""
import json
import os
import time

import pytest

from conftest import never_started
from test_network_update import READY, speech_device


def windows_path(path):
    """A Linux path as a Windows program under Wine names it."""
    return "Z:" + str(path).replace("/", "\\")


def record_path(device, tmp_path):
    """Where the stand-in tool writes what it received, for both names of the file."""
    return tmp_path / "tool-record.json", windows_path(tmp_path / "tool-record.json")


def tool_working_folder(device, target):
    """The temporary folder as the tool (a Windows program) sees it."""
    if target == "linux":
        return windows_path(device.temp)
    return "C:\\users\\" + os.environ.get("USER", "root") + "\\Temp\\DUV_Talvex_Software_Updates"


def prepare(updater, device, source, tool, tmp_path):
    """The speech device, a source whose tool is `tool`, and where the tool records."""
    speech_device(device, source)
    source.tool_file(tool)
    source.serve()
    record, program_record = record_path(device, tmp_path)
    updater.extra_env["TALVEX_TOOL_RECORD"] = program_record
    return record


def received(record):
    """What the tool recorded; it may still be running when the updater has ended."""
    for _ in range(200):
        if record.exists() and record.stat().st_size > 0:
            break
        time.sleep(0.1)
    return json.loads(record.read_text())


@pytest.mark.parametrize("variant", ["unsigned", "other-publisher", "changed", "changed-table", "untrusted-ca",
                                     "self-signed", "server-usage", "organisation"])
def test_untrusted_tools_never_start(updater, device, source, trusted_root, tmp_path, variant):
    record = prepare(updater, device, source, trusted_root / f"{variant}.exe", tmp_path)

    result = updater(answers=["yes"])

    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 0
    assert never_started(record)


def test_the_signed_tool_starts(updater, device, source, trusted_root, tmp_path):
    record = prepare(updater, device, source, trusted_root / "signed.exe", tmp_path)

    result = updater(answers=["yes"])

    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 1
    tool = received(record)
    assert result.pid > 0
    assert tool["command_line"] == "%08X" % result.pid
    assert tool["working_folder"].lower() == tool_working_folder(device, updater.target).lower()
    assert {"UpdateInfo.xml", "speech_1_01.upd", "speech_1_02.upd", "anna_3_02.upd"} <= set(tool["files"])
    handed = (tmp_path / "tool-record.json.UpdateInfo.xml").read_bytes()
    assert handed == (device.temp / "UpdateInfo.xml").read_bytes()
