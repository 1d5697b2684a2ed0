"""An update from a USB flash drive, on both targets: the archive on a removable drive,
the "Loading" lines, the archive taken away, a broken archive, and the beta marker."""
import subprocess
import time
import zipfile

from test_network_update import CORRUPT, READY, speech_device

NOT_FOUND = "USB update file not found."


def pack(source, archive, skip=()):
    """The source folder as a zip archive, as a publisher would ship it."""
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for path in sorted(source.folder.rglob("*")):
            name = path.relative_to(source.folder).as_posix()
            if path.is_file() and name not in skip:
                z.write(path, name)


def test_full_usb_run_to_the_question(updater, device, source, usb_drive):
    speech_device(device, source)
    pack(source, usb_drive / "Talvex.update")

    result = updater(answers=["no"], shot=f"{updater.target}-usb-question.png")

    assert [(b.text, b.buttons) for b in result.boxes] == [(READY, ["yes", "no"])]
    assert result.exit_code == 0
    assert "\r\nLoading speech_1_01.upd... Ok\r\nLoading speech_1_02.upd... Ok" \
           "\r\nLoading anna_3_02.upd... Ok" in result.log
    assert "Downloading" not in result.log
    assert {"speech_1_01.upd", "speech_1_02.upd", "anna_3_02.upd", "UpdateInfo.xml"} <= \
        set(device.temp_files())


def test_archive_taken_away_before_the_run(updater, device, source, usb_drive):
    speech_device(device, source)
    archive = usb_drive / "Talvex.update"
    pack(source, archive)
    # Many old files in the temporary folder: their clearing, after the source was chosen
    # and before the archive is looked for again, leaves time to take the drive away.
    device.temp.mkdir(parents=True, exist_ok=True)
    # (Wine deletes far more slowly than Linux: fewer files give it the same time.)
    for i in range(4000 if updater.target == "windows" else 20000):
        (device.temp / f"old{i}.tmp").write_bytes(b"x")

    def take_away(process):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and (device.temp / "old0.tmp").exists():
            time.sleep(0.005)
        archive.unlink()

    result = updater(during=take_away)

    assert [b.text for b in result.boxes] == [NOT_FOUND]
    assert result.exit_code == 0


def test_archive_without_index_files(updater, device, source, usb_drive):
    speech_device(device, source)
    pack(source, usb_drive / "Talvex.zip", skip={"software.xml", "icons.xml"})
    result = updater()
    assert [b.text for b in result.boxes] == [CORRUPT]
    assert result.exit_code == 0


def test_beta_marker_written_once_and_kept(updater, device, source, usb_drive):
    speech_device(device, source)
    # The SOFTWARE location itself holds the record the beta rule reads.
    device.install(device.components / "Software", "Speech", "SOFTWARE", 1, 0, "2020-01-01", "beta1")
    pack(source, usb_drive / "Talvex.update.zip")

    updater(answers=["no"])
    marker = device.temp / "Beta"
    assert marker.read_bytes() == b"You just had to look, didn't you?\r\n"
    stamp = marker.stat().st_mtime_ns

    # The next run clears the folder but not the read-only marker, and leaves it alone.
    result = updater(answers=["no"])
    assert [b.text for b in result.boxes] == [READY]
    assert marker.exists() and marker.stat().st_mtime_ns == stamp


def test_names_with_letters_beyond_ascii(updater, device, source, usb_drive, tmp_path):
    """A package named with Latin-1 letters, packed by talvex-publish, and (on the Linux
    host) a temporary path with such letters: the whole run goes through, and the package
    is checked against its signature."""
    from device import PUBLISH
    speech_device(device, source)
    name = "sprache_\u00e4\u00f6\u00fc\u00df.upd"
    signature = source.package(name, b"a package with a Latin-1 name")
    source.index("ICONS", {})
    device.describe("ICONS", device.components / "Icons")
    device.install(device.components / "Icons" / "Set", "Set", "ICONS", 1, 0, "2020-01-01")
    source.index("ICONS", {"Set": [("1.00 2020-01-01", "1.01 2020-02-01", name, signature)]})
    temp = device.temp
    if updater.target == "linux":
        root = tmp_path / "t\u00e9mp \u00e5\u4e2d"
        root.mkdir()
        updater.extra_env["TMPDIR"] = str(root)
        temp = root / "DUV_Talvex_Software_Updates"
    subprocess.run([str(PUBLISH), "pack", str(source.folder), str(usb_drive / "Talvex.update")], check=True,
                   capture_output=True)

    result = updater(answers=["no"])

    assert [b.text for b in result.boxes] == [READY]
    assert f"\r\nLoading {name}... Ok" in result.log
    assert (temp / name).read_bytes() == b"a package with a Latin-1 name"
    assert name.encode("utf-16-le") in (temp / "UpdateInfo.xml").read_bytes()
