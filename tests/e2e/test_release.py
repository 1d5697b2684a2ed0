"""A whole release: a source made by talvex-publish and served by nginx, a device with
several kinds of components, multi-link chains, an EYEGAZE package, a pre-release SOFTWARE
component; the Yes and No answers."""
import os
import subprocess
from xml.etree import ElementTree

import pytest

from conftest import BUILD
from test_network_update import READY
from test_trust import received, record_path, tool_working_folder

PUBLISH = BUILD["linux"] / "tools" / "talvex-publish"
EXPECTED = ["speech_1_01.upd", "speech_1_02.upd", "tracker_2_04.upd", "anna_3_02.upd"]


@pytest.fixture
def release(device, source, trusted_root, tmp_path):
    software = device.components / "Software"
    device.describe("SOFTWARE", software)
    device.install(software / "Speech", "Speech", "SOFTWARE", 1, 0, "2020-01-01")
    device.install(software, "Speech", "SOFTWARE", 1, 0, "2020-01-01", "beta1")  # the beta rule reads this
    device.describe("EYEGAZE", device.components / "EyeGaze")
    device.install(device.components / "EyeGaze" / "Tracker", "Tracker", "EYEGAZE", 2, 3, "2021-01-01")
    device.describe("VOICE", device.components / "Voices", device.components / "Voices" / "Anna")
    device.install(device.components / "Voices" / "Anna", "Anna", "VOICE", 3, 1, "2019-05-05")
    device.platform_library()

    folder = tmp_path / "release"
    (folder / "packages").mkdir(parents=True)
    (folder / "BXUpdateTool.exe").write_bytes((trusted_root / "signed.exe").read_bytes())
    for name in EXPECTED:
        (folder / "packages" / name).write_bytes(os.urandom(50_000))
    (folder / "release.xml").write_text("""<release>
  <tool file="BXUpdateTool.exe"/>
  <component type="SOFTWARE" id="Speech">
    <link from="1.00 2020-01-01" to="1.01 2020-02-01" file="2020/speech_1_01.upd" source="packages/speech_1_01.upd"/>
    <link from="1.01 2020-02-01" to="1.02 2020-03-01" file="2020/speech_1_02.upd" source="packages/speech_1_02.upd"/>
  </component>
  <component type="VOICE" id="Anna">
    <link from="3.01 2019-05-05" to="3.02 2019-06-01" file="anna_3_02.upd" source="packages/anna_3_02.upd"/>
  </component>
  <component type="EYEGAZE" id="Tracker">
    <link from="2.03 2021-01-01" to="2.04 2021-06-01" file="tracker_2_04.upd" source="packages/tracker_2_04.upd"/>
  </component>
</release>""")
    subprocess.run([str(PUBLISH), "build", str(folder / "release.xml"), str(source.folder), "--verify-signature"],
                   check=True, stdout=subprocess.DEVNULL)
    source.serve_nginx(tmp_path)
    return folder


def test_yes_starts_the_tool_with_everything_beside_it(updater, device, release, tmp_path):
    record, program_record = record_path(device, tmp_path)
    updater.extra_env["TALVEX_TOOL_RECORD"] = program_record

    result = updater(answers=["yes"])

    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 1
    tool = received(record)
    assert tool["command_line"] == "%08X" % result.pid
    assert tool["working_folder"].lower() == tool_working_folder(device, updater.target).lower()
    assert set(EXPECTED + ["UpdateInfo.xml", "Beta"]) <= set(tool["files"])
    info = ElementTree.fromstring((tmp_path / "tool-record.json.UpdateInfo.xml").read_bytes().decode("utf-16"))
    assert [u.text for u in info.find("UpdateList")] == EXPECTED  # types in table order, chains in order
    assert info.find("IsTargetHardware").text == "true"
    assert (device.temp / "Beta").read_bytes() == b"You just had to look, didn't you?\r\n"


def test_no_keeps_the_prepared_files(updater, device, release, tmp_path):
    result = updater(answers=["no"])
    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 0
    assert set(EXPECTED + ["UpdateInfo.xml", "BXUpdateTool.exe", "Beta"]) <= set(device.temp_files())


@pytest.fixture
def console_only(target):
    if target != "linux":
        pytest.skip("only the console program starts the tool through Wine")


@pytest.mark.parametrize("users_setting, tool_gets", [(None, "-all"), ("err-all", "err-all")])
def test_console_starts_the_tool_with_wine_quiet_unless_told(console_only, updater, device, release, tmp_path,
                                                              users_setting, tool_gets):
    """Wine's diagnostics would follow the run's last line on the console: the tool starts
    with them off, unless the user has set WINEDEBUG."""
    record, program_record = record_path(device, tmp_path)
    updater.extra_env.update(TALVEX_TOOL_RECORD=program_record, WINEDEBUG=users_setting)

    result = updater(answers=["yes"])

    assert result.exit_code == 1
    assert received(record)["wine_debug"] == tool_gets
