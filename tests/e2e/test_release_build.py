"""Release builds: the same commit built twice, in two folders at two times, gives the same
bytes; the signed release is the reproduced build plus the published detached signature,
and passes the updater's own trust check on both ports."""
import shutil
import subprocess

import pytest

from conftest import BUILD, ROOT
from pki import PKI

RELEASE = ROOT / "scripts" / "release"


@pytest.fixture(scope="module")
def reproduced(tmp_path_factory):
    """The Windows program built twice by the release script (the full check, with
    talvex-publish for both targets, is `scripts/release --verify-reproducible`)."""
    work = tmp_path_factory.mktemp("reproduced")
    proc = subprocess.run([str(RELEASE), "--verify-reproducible", "--updater-only", str(work)],
                          capture_output=True, text=True)
    return proc, work


def test_two_builds_of_one_commit_are_identical(reproduced):
    proc, work = reproduced
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert "identical: TalvexUpdater.exe" in proc.stdout
    assert (work / "out-1" / "TalvexUpdater.exe").read_bytes() == (work / "out-2" / "TalvexUpdater.exe").read_bytes()


def test_the_published_signature_makes_the_signed_release(reproduced, updater, trusted_root, tmp_path):
    proc, work = reproduced
    assert proc.returncode == 0, proc.stdout + proc.stderr
    release = tmp_path / "release"
    shutil.copytree(work / "out-1", release)
    subprocess.run([str(RELEASE), "--sign", str(PKI / "publisher.key"), str(PKI / "publisher.pem"), str(release),
                    "--ca", str(PKI / "root.pem")], check=True, capture_output=True)
    signed = release / "TalvexUpdater-signed.exe"
    # Anyone: the second, independent build plus the published signature.
    attached = tmp_path / "attached.exe"
    subprocess.run([str(RELEASE), "--attach", str(release / "TalvexUpdater.exe.sig"),
                    str(work / "out-2" / "TalvexUpdater.exe"), str(attached), "--ca", str(PKI / "root.pem")],
                   check=True, capture_output=True)
    assert attached.read_bytes() == signed.read_bytes()
    assert signed.read_bytes() != (release / "TalvexUpdater.exe").read_bytes()

    def verify(path):
        if updater.target == "linux":
            command = [str(BUILD["linux"] / "tools" / "talvex-publish"), "verify-code", str(path)]
        else:
            command = ["wine", str(BUILD["windows"] / "tools" / "talvex-publish.exe"), "verify-code",
                       "Z:" + str(path).replace("/", "\\")]
        return subprocess.run(command, capture_output=True).returncode

    assert verify(signed) == 0
    assert verify(release / "TalvexUpdater.exe") == 1
