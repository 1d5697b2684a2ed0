"""talvex-publish: a source built from a release manifest is accepted by its own check and
by the updater's code; every kind of fault is reported with exit code 1."""
import subprocess
import zipfile

import pytest

from conftest import BUILD
from device import TOOLS, sign

PUBLISH = BUILD["linux"] / "tools" / "talvex-publish"


def publish(*args, check=None):
    proc = subprocess.run([str(PUBLISH), *map(str, args)], capture_output=True, text=True)
    if check is not None:
        assert proc.returncode == check, proc.stdout + proc.stderr
    return proc


@pytest.fixture
def release(tmp_path):
    folder = tmp_path / "release"
    (folder / "packages").mkdir(parents=True)
    (folder / "BXUpdateTool.exe").write_bytes((TOOLS / "BXUpdateTool.exe").read_bytes())
    for name in ("a.upd", "b.upd", "c.upd"):
        (folder / "packages" / name).write_bytes(name.encode() * 1000)
    (folder / "release.xml").write_text("""<release>
  <tool file="BXUpdateTool.exe"/>
  <component type="SOFTWARE" id="Speech">
    <link from="1.00 2020-01-01" to="1.01 2020-02-01" file="speech/a.upd" source="packages/a.upd"/>
    <link from="1.01 2020-02-01" to="1.02 2020-03-01" file="speech/b.upd" source="packages/b.upd"/>
  </component>
  <component type="voice" id="Anna">
    <link from="3.01 2019-05-05" to="3.02 2019-06-01" file="c.upd" source="packages/c.upd"/>
  </component>
</release>""")
    return folder


def test_build_check_and_pack(release, tmp_path):
    out = tmp_path / "source"
    publish("build", release / "release.xml", out, check=0)
    assert len(list(out.glob("*.xml"))) == 17
    assert (out / "speech" / "b.upd").read_bytes() == (release / "packages" / "b.upd").read_bytes()
    assert sign(out / "speech" / "a.upd") in (out / "software.xml").read_text()
    assert "0 fault(s)" in publish("check", out, check=0).stdout

    publish("pack", out, tmp_path / "Talvex.update", check=0)
    with zipfile.ZipFile(tmp_path / "Talvex.update") as z:
        assert z.testzip() is None
        assert z.read("speech/a.upd") == (release / "packages" / "a.upd").read_bytes()
        assert "BXUpdateTool.exe" in z.namelist() and "voice.xml" in z.namelist()


def test_check_reports_every_fault(release, tmp_path):
    out = tmp_path / "source"
    publish("build", release / "release.xml", out, check=0)
    index = (out / "software.xml").read_text()
    first, second = index.index("<version>"), index.index("<version>", index.index("</version>"))
    end = index.index("</component>")
    (out / "software.xml").write_text(index[:first] + index[second:end] + index[first:second] + index[end:])
    (out / "c.upd").write_bytes(b"changed after publishing")
    (out / "icons.xml").unlink()
    (out / "platform.xml").unlink()  # optional: no fault
    (out / "map.xml").write_text("<updates><e><id>M</id><version><update><file>..\\\\x.upd</file>"
                                 "</update></version></e></updates>")

    proc = publish("check", out, check=1)

    faults = [l for l in proc.stdout.splitlines() if l.startswith("FAULT")]
    assert len(faults) == 4, proc.stdout
    assert any("software.xml" in f and "forward pass never reaches it" in f for f in faults)
    assert any("voice.xml" in f and "signature does not match" in f for f in faults)
    assert any("icons.xml is missing" in f for f in faults)
    assert any("map.xml" in f and "plain file name" in f for f in faults)


def test_device_chains_and_usage(release, tmp_path):
    out = tmp_path / "source"
    publish("build", release / "release.xml", out, check=0)
    device = tmp_path / "device"
    (device / "OEM" / "ComponentInfo").mkdir(parents=True)
    (device / "OEM" / "ComponentInfo" / "software_info.xml").write_text(
        f"<ComponentInfo><Path>{tmp_path / 'installed'}</Path></ComponentInfo>")
    (tmp_path / "installed" / "Speech").mkdir(parents=True)
    (tmp_path / "installed" / "Speech" / "Version.xml").write_text(
        "<VersionInfo><Name>Speech</Name><Type>SOFTWARE</Type><VersionData><MajorVersion>1</MajorVersion>"
        "<MinorVersion>1</MinorVersion><Date>2020-02-01</Date></VersionData><PrerequisiteData/></VersionInfo>")
    proc = publish("check", out, "--device", device, check=0)
    assert "SOFTWARE Speech 1.01 2020-02-01: speech/b.upd" in proc.stdout

    assert publish("--help", check=0).stdout.startswith("usage: talvex-publish")
    publish("nonsense", check=2)
    publish("build", release / "release.xml", check=2)
    publish("sign", tmp_path / "missing.upd", check=1)


def test_build_refuses_a_wrong_tool_or_missing_package(release, tmp_path):
    (release / "BXUpdateTool.exe").write_bytes((TOOLS / "tool-other-case.exe").read_bytes())
    (release / "packages" / "b.upd").unlink()
    proc = publish("build", release / "release.xml", tmp_path / "out", check=1)
    assert "bremlix update tool" in proc.stderr and "b.upd is missing" in proc.stderr
    assert not (tmp_path / "out").exists()


def test_key_file_and_windows_build_agree(release, tmp_path, target):
    package = release / "packages" / "a.upd"
    keys = tmp_path / "keys.txt"
    keys.write_text("PackageSignatureKey=000102030405060708090A0B0C0D0E0F\n"
                    "PackageSignatureIV=F0E0D0C0B0A090807060504030201000\n")
    development = publish("sign", package, check=0).stdout.split()[0]
    assert publish("--key-file", keys, "sign", package, check=0).stdout.split()[0] == development
    keys.write_text("PackageSignatureKey=FF0102030405060708090A0B0C0D0E0F\n"
                    "PackageSignatureIV=F0E0D0C0B0A090807060504030201000\n")
    assert publish("--key-file", keys, "sign", package, check=0).stdout.split()[0] != development
    if target == "windows":
        exe = BUILD["windows"] / "tools" / "talvex-publish.exe"
        # Output to a file: Wine's helper processes would hold a pipe open.
        with open(tmp_path / "out.txt", "w") as out:
            subprocess.run(["wine", str(exe), "sign", "Z:" + str(package).replace("/", "\\")],
                           stdout=out, stderr=out, check=True)
        assert (tmp_path / "out.txt").read_text().split()[0] == development
