"""Code-signing certificates made at test time (no key is ever committed) and the
installer tool signed with them by osslsigncode.

build/test-pki/root.pem is the root that the Linux host build trusts through its build
setting TALVEX_TRUSTED_ROOTS; under Wine the root is added to the prefix's ROOT store."""
import shutil
import subprocess
from pathlib import Path

from conftest import BUILD, ROOT, build_setting

PKI = ROOT / "build" / "test-pki"
TOOL = BUILD["linux"] / "tools" / "test-helpers" / "BXUpdateTool.exe"


def openssl(*args, cwd=PKI):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def issue(name, common_name):
    (PKI / f"{name}.ext").write_text(
        "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")
    openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key",
            "-subj", f"/CN={common_name}", "-out", f"{name}.csr")
    openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "root.pem", "-CAkey", "root.key",
            "-CAcreateserial", "-days", "30", "-sha256", "-extfile", f"{name}.ext",
            "-out", f"{name}.pem")


def sign(name, source, target):
    subprocess.run(["osslsigncode", "sign", "-certs", str(PKI / f"{name}.pem"),
                    "-key", str(PKI / f"{name}.key"), "-h", "sha256", "-n", "Bremlix Update Tool",
                    "-in", str(source), "-out", str(target)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_tools(publisher):
    """The tool variants: unsigned, signed by another publisher, changed after signing,
    and signed by the publisher of the build settings."""
    shutil.rmtree(PKI, ignore_errors=True)
    PKI.mkdir(parents=True)
    (PKI / "root.ext").write_text(
        "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
        "subjectKeyIdentifier=hash\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key",
            "-subj", "/CN=Talvex Test Root", "-days", "30", "-sha256", "-extensions", "v3_ca",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out", "root.pem")
    openssl("x509", "-in", "root.pem", "-outform", "DER", "-out", "root.der")
    issue("publisher", publisher)
    issue("other", "Someone Else")
    tools = PKI / "tools"
    tools.mkdir()
    shutil.copy(TOOL, tools / "unsigned.exe")
    sign("other", TOOL, tools / "other-publisher.exe")
    sign("publisher", TOOL, tools / "signed.exe")
    data = bytearray((tools / "signed.exe").read_bytes())
    data[0x600] ^= 0x01  # one byte of the code, after signing
    (tools / "changed.exe").write_bytes(bytes(data))
    return tools


def trust_root_in_wine():
    exe = BUILD["windows"] / "tools" / "trust_root.exe"
    subprocess.run(["wine", str(exe), str(PKI / "root.der")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
