"""A network update over https: a second build of the program whose update server is
https://localhost:PORT, and nginx serving the source with a certificate from a CA made at
test time (servers/tls_server.py). The Linux host build trusts the CA through
TALVEX_TLS_CA_FILE, the Windows build through the Wine prefix's ROOT store. A certificate
from an untrusted CA, or one for another host name, fails every attempt: the program
shows that it cannot connect and nothing is requested.

Under Wine the TLS layer accepts any server certificate, so the refused certificates are
run on the Linux host only; the Windows build shows the whole update over TLS."""
import re
import subprocess
import sys

import pytest

from conftest import BUILD, ROOT
from pki import PKI
from test_network_update import CANNOT_CONNECT, READY, speech_device

sys.path.insert(0, str(ROOT / "tests" / "servers"))
import tls_server  # noqa: E402

PORT = 18443
_built = {}


def https_build(target):
    """The program of the target built with an https update server (once a session)."""
    if target not in _built:
        folder = ROOT / "build" / f"{target}-https"
        settings = [f"-DTALVEX_UPDATE_SERVER=https://localhost:{PORT}"]
        targets = ["TalvexUpdater"]
        if target == "linux":
            tls_server.tls_root()  # the CA file the build names
            settings.append(f"-DTALVEX_TLS_CA_FILE={PKI / 'tls-root.pem'}")
        else:
            targets.append("window_probe")
        subprocess.run(["cmake", "--preset", target, "-B", str(folder), *settings],
                       cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(folder), "--target", *targets, "--", "-j2"],
                       check=True, stdout=subprocess.DEVNULL)
        _built[target] = folder
    return _built[target]


@pytest.fixture
def https_source(target, source, tmp_path, monkeypatch):
    """Starts nginx on PORT with the named certificate; the updater runs the https build."""
    build = https_build(target)
    trust_helper = None
    if target == "windows":
        trust_helper = BUILD["windows"] / "tools" / "trust_root.exe"
    monkeypatch.setitem(BUILD, target, build)
    folder = tmp_path / "tls"

    def serve(listener):
        tls_server.start(folder, trust_helper, ports={listener: PORT}, served=source.folder)

    serve.requests = lambda: (folder / "access.log").read_text().splitlines()
    yield serve
    tls_server.stop(folder)


def test_a_trusted_certificate_gives_the_whole_update(updater, device, source, https_source):
    speech_device(device, source)
    https_source("trusted")

    result = updater(answers=["no"])

    assert [b.text for b in result.boxes] == [READY]
    assert result.exit_code == 0
    lines = re.findall(r"\r\nDownloading (\S+)\.\.\.\.* (Ok|Failed)", result.log)
    assert lines == [("speech_1_01.upd", "Ok"), ("speech_1_02.upd", "Ok"), ("anna_3_02.upd", "Ok")]
    assert {"speech_1_01.upd", "speech_1_02.upd", "anna_3_02.upd", "BXUpdateTool.exe"} <= set(device.temp_files())
    assert any("GET /update/speech/speech_1_02.upd " in r for r in https_source.requests())


@pytest.mark.parametrize("target", ["linux"], indirect=True)
@pytest.mark.parametrize("listener", ["untrusted", "other-host"])
def test_a_certificate_that_fails_its_check_reaches_nothing(updater, device, source, https_source, listener):
    speech_device(device, source)
    https_source(listener)

    result = updater()

    assert [b.text for b in result.boxes] == [CANNOT_CONNECT]
    assert result.exit_code == 0
    assert https_source.requests() == []
    assert device.temp_files() == []
