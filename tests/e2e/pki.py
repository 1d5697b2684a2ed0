"""Code-signing certificates made at test time (no key is ever committed) and the
installer tool signed with them by osslsigncode.

build/test-pki/root.pem is the root that the Linux host build trusts through its build
setting TALVEX_TRUSTED_ROOTS; under Wine the root is added to the prefix's ROOT store.
The root is made once and kept, so that the unit tests and the end-to-end tests, which
both sign with it, agree; the tools are signed afresh each time.

Run as a program it makes the tools for the unit tests:
    pki.py PUBLISHER TOOL.exe [TRUST_ROOT.exe]
(the last argument, under Wine, makes the root trusted in the prefix)."""
import datetime
import secrets
import shutil
import subprocess
import sys
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

ROOT = Path(__file__).resolve().parents[2]
PKI = ROOT / "build" / "test-pki"
# A common name far beyond any length a fixed buffer would hold.
LONG_NAME = "Talvex Publisher With A Very Long Name " * 17


def key():
    return rsa.generate_private_key(public_exponent=65537, key_size=2048)


def name(common_name=None, organisation=None):
    attributes = []
    if organisation is not None:
        attributes.append(x509.NameAttribute(NameOID.ORGANIZATION_NAME, organisation))
    if common_name is not None:
        # Beyond 64 characters only when asked: the library checks the usual upper bound.
        attributes.append(x509.NameAttribute(NameOID.COMMON_NAME, common_name,
                                             _validate=len(common_name) <= 64))
    return x509.Name(attributes)


def certificate(subject, subject_key, issuer, issuer_key, ca=False, usage=ExtendedKeyUsageOID.CODE_SIGNING,
                ca_usage=None):
    now = datetime.datetime.now(datetime.timezone.utc)
    builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
               .public_key(subject_key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(days=1))
               .not_valid_after(now + datetime.timedelta(days=3650 if ca else 30))
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(subject_key.public_key()),
                              critical=False))
    if ca:
        builder = builder.add_extension(x509.KeyUsage(False, False, False, False, False, True, True,
                                                      False, False), critical=True)
        if ca_usage is not None:
            builder = builder.add_extension(x509.ExtendedKeyUsage([ca_usage]), critical=False)
    else:
        builder = builder.add_extension(x509.KeyUsage(True, False, False, False, False, False, False,
                                                      False, False), critical=True)
        builder = builder.add_extension(x509.ExtendedKeyUsage([usage]), critical=False)
    return builder.sign(issuer_key, hashes.SHA256())


def write_pair(stem, cert, private_key, chain=()):
    """stem.pem (the certificate, then its chain) and stem.key."""
    pem = cert.public_bytes(serialization.Encoding.PEM)
    for extra in chain:
        pem += extra.public_bytes(serialization.Encoding.PEM)
    (PKI / f"{stem}.pem").write_bytes(pem)
    (PKI / f"{stem}.key").write_bytes(private_key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
        serialization.NoEncryption()))


def root():
    """The trusted test root: made once, then kept."""
    pem, pem_key = PKI / "root.pem", PKI / "root.key"
    if pem.exists() and pem_key.exists() and (PKI / "root.der").exists():
        return (x509.load_pem_x509_certificate(pem.read_bytes()),
                serialization.load_pem_private_key(pem_key.read_bytes(), None))
    root_key = key()
    # A name of its own: Wine's chain engine picks an issuer by its name, and a root of an
    # earlier checkout, trusted in the same prefix under the same name, would be taken.
    subject = name(f"Talvex Test Root {secrets.token_hex(4)}")
    cert = certificate(subject, root_key, subject, root_key, ca=True)
    write_pair("root", cert, root_key)
    (PKI / "root.der").write_bytes(cert.public_bytes(serialization.Encoding.DER))
    return cert, root_key


def sign(stem, source, target):
    subprocess.run(["osslsigncode", "sign", "-certs", str(PKI / f"{stem}.pem"),
                    "-key", str(PKI / f"{stem}.key"), "-h", "sha256", "-n", "Bremlix Update Tool",
                    "-in", str(source), "-out", str(target)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def flip(source, target, offset):
    data = bytearray(source.read_bytes())
    data[offset] ^= 0x01
    target.write_bytes(bytes(data))


def certificate_table(image):
    """Offset and size of the certificate table of a PE image."""
    data = image.read_bytes()
    pe = int.from_bytes(data[0x3C:0x40], "little")
    optional = pe + 24
    magic = int.from_bytes(data[optional:optional + 2], "little")
    entry = optional + (112 if magic == 0x20B else 96) + 4 * 8
    return (int.from_bytes(data[entry:entry + 4], "little"),
            int.from_bytes(data[entry + 4:entry + 8], "little"))


def make_tools(publisher, tool):
    """The tool variants, in PKI/tools:
    unsigned, signed (by the publisher, through the trusted root), other-publisher,
    changed (a byte of the code changed after signing), changed-table (a byte of the
    signature in the certificate table changed), untrusted-ca (the publisher's name from
    a CA that is not trusted), self-signed (the publisher's name, its own issuer),
    server-usage (the publisher's name, allowed only to authenticate servers),
    intermediate-usage (the publisher's name under an intermediate CA restricted to
    server authentication), nul-name (the publisher's name, a zero character and more),
    organisation (the publisher as the organisation, no common name), long-name (a
    common name of more than 600 characters, written to long-name.txt)."""
    PKI.mkdir(parents=True, exist_ok=True)
    root_cert, root_key = root()
    tools = PKI / "tools"
    shutil.rmtree(tools, ignore_errors=True)
    tools.mkdir()

    def issued(stem, subject, issuer=(root_cert, root_key), **kwargs):
        leaf_key = key()
        cert = certificate(subject, leaf_key, issuer[0].subject, issuer[1], **kwargs)
        write_pair(stem, cert, leaf_key, [issuer[0]] if issuer[0] is not root_cert else [])
        return cert, leaf_key

    shutil.copy(tool, tools / "unsigned.exe")
    issued("publisher", name(publisher))
    sign("publisher", tool, tools / "signed.exe")
    issued("other", name("Someone Else"))
    sign("other", tool, tools / "other-publisher.exe")
    flip(tools / "signed.exe", tools / "changed.exe", 0x600)  # one byte of the code
    table, size = certificate_table(tools / "signed.exe")
    flip(tools / "signed.exe", tools / "changed-table.exe", table + size - 64)  # in the signature value

    stranger_key = key()
    stranger = certificate(name("Talvex Untrusted CA"), stranger_key, name("Talvex Untrusted CA"),
                           stranger_key, ca=True)
    issued("untrusted", name(publisher), issuer=(stranger, stranger_key))
    sign("untrusted", tool, tools / "untrusted-ca.exe")
    self_key = key()
    write_pair("self", certificate(name(publisher), self_key, name(publisher), self_key), self_key)
    sign("self", tool, tools / "self-signed.exe")
    issued("server", name(publisher), usage=ExtendedKeyUsageOID.SERVER_AUTH)
    sign("server", tool, tools / "server-usage.exe")
    server_ca_key = key()
    server_ca = certificate(name("Talvex Server CA"), server_ca_key, root_cert.subject, root_key, ca=True,
                            ca_usage=ExtendedKeyUsageOID.SERVER_AUTH)
    issued("under-server-ca", name(publisher), issuer=(server_ca, server_ca_key))
    sign("under-server-ca", tool, tools / "intermediate-usage.exe")
    issued("nul", name(publisher + "\0x"))
    sign("nul", tool, tools / "nul-name.exe")
    issued("organisation", name(organisation=publisher))
    sign("organisation", tool, tools / "organisation.exe")
    issued("long", name(LONG_NAME))
    sign("long", tool, tools / "long-name.exe")
    (tools / "long-name.txt").write_text(LONG_NAME)
    return tools


def trust_root_in_wine(helper):
    subprocess.run(["wine", str(helper), str(PKI / "root.der")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    make_tools(sys.argv[1], Path(sys.argv[2]))
    if len(sys.argv) > 3:
        trust_root_in_wine(sys.argv[3])
