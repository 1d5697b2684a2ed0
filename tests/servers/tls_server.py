"""nginx serving a folder over TLS on 127.0.0.1 for the unit tests, with certificates
made at test time (no key is ever committed):
    tls_server.py start DIR [TRUST_ROOT.exe]
    tls_server.py stop DIR

build/test-pki/tls-root.pem is the CA of the trusted server certificate: the Linux host
build trusts it through its build setting TALVEX_TLS_CA_FILE; under Wine the last
argument adds it to the prefix's ROOT store. It is made once and kept, so that a build
configured against it keeps working; the server certificates are made afresh each time.

nginx listens on three ports, written into DIR/ports as "NAME PORT" lines, each serving
DIR/root under /update/:
    trusted     a certificate for 127.0.0.1 and localhost from the trusted CA
    untrusted   the same names from a CA that nobody trusts
    other-host  a certificate for another host name from the trusted CA
Requests that reach nginx are written to DIR/access.log."""
import datetime
import ipaddress
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import pki  # noqa: E402
from cryptography import x509  # noqa: E402
from cryptography.hazmat.primitives import hashes, serialization  # noqa: E402
from cryptography.x509.oid import ExtendedKeyUsageOID  # noqa: E402

SERVERS = ("trusted", "untrusted", "other-host")
# The file the tests fetch; they compare it with this text.
SERVED_NAME, SERVED_TEXT = "tls.upd", b"Talvex over TLS\n" * 4096


def tls_root():
    """The trusted CA: made once, then kept."""
    pem, pem_key, der = pki.PKI / "tls-root.pem", pki.PKI / "tls-root.key", pki.PKI / "tls-root.der"
    if pem.exists() and pem_key.exists() and der.exists():
        return (x509.load_pem_x509_certificate(pem.read_bytes()),
                serialization.load_pem_private_key(pem_key.read_bytes(), None))
    pki.PKI.mkdir(parents=True, exist_ok=True)
    root_key = pki.key()
    subject = pki.name("Talvex TLS Test Root")
    cert = pki.certificate(subject, root_key, subject, root_key, ca=True)
    pem_key.write_bytes(root_key.private_bytes(serialization.Encoding.PEM,
                                               serialization.PrivateFormat.TraditionalOpenSSL,
                                               serialization.NoEncryption()))
    der.write_bytes(cert.public_bytes(serialization.Encoding.DER))
    pem.write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    return cert, root_key


def server_certificate(stem, names, issuer, issuer_key, folder):
    leaf_key = pki.key()
    now = datetime.datetime.now(datetime.timezone.utc)
    alternatives = [x509.DNSName(n) if not n[0].isdigit() else x509.IPAddress(ipaddress.ip_address(n))
                    for n in names]
    cert = (x509.CertificateBuilder().subject_name(pki.name(names[0])).issuer_name(issuer.subject)
            .public_key(leaf_key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(True, False, True, False, False, False, False, False, False),
                           critical=True)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.SubjectAlternativeName(alternatives), critical=False)
            .sign(issuer_key, hashes.SHA256()))
    (folder / f"{stem}.pem").write_bytes(cert.public_bytes(serialization.Encoding.PEM))
    (folder / f"{stem}.key").write_bytes(leaf_key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
        serialization.NoEncryption()))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(folder, trust_helper=None, ports=None, served=None):
    """ports: {listener: port} for only these listeners (default: all three, on free
    ports); served: the folder served under /update/ (default: DIR/root with SERVED_NAME)."""
    stop(folder)
    folder.mkdir(parents=True, exist_ok=True)
    if served is None:
        served = folder / "root"
        served.mkdir(exist_ok=True)
        (served / SERVED_NAME).write_bytes(SERVED_TEXT)
    root_cert, root_key = tls_root()
    stranger_key = pki.key()
    stranger = pki.certificate(pki.name("Talvex Untrusted TLS CA"), stranger_key,
                               pki.name("Talvex Untrusted TLS CA"), stranger_key, ca=True)
    server_certificate("trusted", ["localhost", "127.0.0.1"], root_cert, root_key, folder)
    server_certificate("untrusted", ["localhost", "127.0.0.1"], stranger, stranger_key, folder)
    server_certificate("other-host", ["updates.other.example"], root_cert, root_key, folder)
    if trust_helper is not None:
        subprocess.run(["wine", str(trust_helper), str(pki.PKI / "tls-root.der")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    if ports is None:
        ports = {name: free_port() for name in SERVERS}
    servers = "".join(f"""
  server {{ listen 127.0.0.1:{port} ssl; ssl_certificate {folder}/{name}.pem;
           ssl_certificate_key {folder}/{name}.key; location /update/ {{ alias {served}/; }} }}"""
                      for name, port in ports.items())
    (folder / "nginx.conf").write_text(f"""
worker_processes 1; pid {folder}/nginx.pid; error_log {folder}/error.log;
user root;  # the workers must read the test folders, which only root may enter
events {{ worker_connections 64; }}
http {{
  access_log {folder}/access.log; client_body_temp_path {folder}/body;
  proxy_temp_path {folder}/proxy; fastcgi_temp_path {folder}/fastcgi;
  uwsgi_temp_path {folder}/uwsgi; scgi_temp_path {folder}/scgi;{servers}
}}
""")
    (folder / "access.log").write_bytes(b"")
    # nginx puts itself in the background once it listens.
    subprocess.run(["nginx", "-c", str(folder / "nginx.conf")], check=True)
    for _ in range(100):
        if all(socket.socket().connect_ex(("127.0.0.1", port)) == 0 for port in ports.values()):
            (folder / "ports").write_text("".join(f"{n} {p}\n" for n, p in ports.items()))
            return
        time.sleep(0.05)
    raise RuntimeError("nginx did not listen on " + str(ports))


def stop(folder):
    pid = folder / "nginx.pid"
    if pid.exists():
        subprocess.run(["nginx", "-c", str(folder / "nginx.conf"), "-s", "quit"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if not pid.exists():
                break
            time.sleep(0.05)
    (folder / "ports").unlink(missing_ok=True)


if __name__ == "__main__":
    if sys.argv[1] == "start":
        start(Path(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else None)
    else:
        stop(Path(sys.argv[2]))
