"""The program's shell: its window, its log and the flow's first message, on both targets."""
import os
import socket
import subprocess

import pytest
from urllib.parse import urlsplit

from conftest import build_setting

CANNOT_CONNECT = ("Unable to connect to Update server. Please check your internet "
                  "connection and try again.")


def nothing_listens(server):
    parts = urlsplit(server)
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex((parts.hostname, parts.port or 80)) != 0


def test_unreachable_server_gives_the_connection_message(updater):
    server = build_setting(updater.target, "TALVEX_UPDATE_SERVER")
    assert nothing_listens(server), f"something listens on {server}; the test needs it free"

    result = updater(shot=f"{updater.target}-connection-message.png")

    assert [(b.caption, b.text, b.buttons) for b in result.boxes] == [
        ("Talvex Updater", CANNOT_CONNECT, ["ok"])]
    assert result.log.startswith("Please wait...\r\n")
    assert result.exit_code == 0


def test_main_window_as_specified(updater):
    if updater.target != "windows":
        pytest.skip("the console program has no window")
    result = updater()
    w = result.window
    assert w["title"] == "Talvex Update Downloader"
    assert (w["width"], w["height"]) == (800, 512)
    # centred on the primary screen, the divisions truncating toward zero
    assert w["x"] == int((w["screen_width"] - 800) / 2)
    assert w["y"] == int((w["screen_height"] - 512) / 2)
    WS_POPUP, WS_CAPTION, WS_SYSMENU, WS_THICKFRAME = 0x80000000, 0x00C00000, 0x80000, 0x40000
    assert w["style"] & (WS_POPUP | WS_CAPTION) == WS_POPUP | WS_CAPTION
    assert w["style"] & (WS_SYSMENU | WS_THICKFRAME) == 0
    assert w["has_menu"]
    # The log fills the client area. The edit control draws its own border and drops
    # WS_BORDER (0x00800000) from the style it reports.
    assert w["log_found"]
    assert (w["log_width"], w["log_height"]) == (w["client_width"], w["client_height"])
    assert w["log_style"] | 0x00800000 == 0x50A11844
    # the text limit is raised to the maximum, so a long log keeps growing
    assert w["log_limit"] >= 0x7FFFFFFE
    assert result.log == "Please wait...\r\n"
    assert result.boxes[0].owner_class == "DUV_Talvex_Update_Checker_Class"


def test_missing_temporary_path_ends_with_exit_code_1(updater, tmp_path):
    if updater.target != "linux":
        pytest.skip("Wine takes its temporary path from its prefix; the unit tests cover Windows")
    updater.extra_env["TMPDIR"] = str(tmp_path / "missing")
    result = updater()
    assert [(b.caption, b.text) for b in result.boxes] == [("Error", "Bad Temp path.\nError code: 0x911")]
    assert result.exit_code == 1


@pytest.mark.parametrize("planted", ["link", "other-owner", "mount-point"])
def test_a_temporary_folder_not_our_own_ends_the_run(updater, tmp_path, planted):
    """Another user who made the working folder first, or put a link in its place, gets
    nothing written through it: the run ends as without a temporary path. Under Wine,
    which makes no Windows links, a file system mounted on the folder (a reparse point to
    Windows) stands for them."""
    if (updater.target == "windows") != (planted == "mount-point"):
        pytest.skip("links and owners on the Linux host; Wine shows a mount point as a reparse point")
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "software.xml").write_text("keep")
    if planted == "mount-point":
        from device import wine_prefix
        folder = wine_prefix() / "drive_c" / "users" / os.environ.get("USER", "root") / "Temp" / \
            "DUV_Talvex_Software_Updates"
        folder.mkdir(parents=True, exist_ok=True)
        if os.geteuid() != 0:
            pytest.skip("mounting a file system needs root")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(folder)], check=True)
        (folder / "software.xml").write_text("keep")
        try:
            result = updater(caption="Error")
            kept = (folder / "software.xml").read_text()
        finally:
            subprocess.run(["umount", "-l", str(folder)], check=False)
        assert kept == "keep"
    else:
        temp = tmp_path / "shared-tmp"
        temp.mkdir()
        folder = temp / "DUV_Talvex_Software_Updates"
        if planted == "link":
            folder.symlink_to(elsewhere)
        else:
            if os.geteuid() != 0:
                pytest.skip("giving a folder to another user needs root")
            folder.mkdir()
            os.chown(folder, 65534, 65534)
        updater.extra_env["TMPDIR"] = str(temp)
        result = updater()

    assert [(b.caption, b.text) for b in result.boxes] == [("Error", "Bad Temp path.\nError code: 0x911")]
    assert result.exit_code == 1
    assert [p.name for p in elsewhere.iterdir()] == ["software.xml"]
    assert (elsewhere / "software.xml").read_text() == "keep"
