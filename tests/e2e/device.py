"""A device and an update source for end-to-end runs.

Device: the OEM folder with component information files, installed components with
Version.xml files, and the program's temporary folder. On Linux the OEM folder lies under
SYSTEMROOT (tmp_path/windows); under Wine it is the prefix's C:\\windows\\OEM, which the
fixture empties before and after each test.

Source: a folder served by the fault server on the update server address of the build.
"""
import os
import shutil
import socket
import subprocess
import sys
import time
from pathlib import Path
from urllib.parse import urlsplit
from xml.sax.saxutils import escape

from conftest import BUILD, ROOT, build_setting

TYPES = ["SOFTWARE", "ICONS", "LANGUAGE_PACKAGE", "MAP", "HW_LIBRARY", "EYEGAZE", "PLATFORM",
         "PRODUCT_CONFIG", "MASTER_CONFIG", "VOICE", "INSTALLER", "APP_SETUP", "OS_IMAGING",
         "RECOVERY", "SCRIPTS", "IMG_BOOT_ENV", "TAPFINDLE", "UNKNOWN"]
TOOLS = BUILD["linux"] / "tools" / "test-helpers"
PUBLISH = BUILD["linux"] / "tools" / "talvex-publish"


def wine_prefix():
    return Path(os.environ.get("WINEPREFIX", Path.home() / ".wine"))


class Device:
    def __init__(self, target, tmp_path):
        self.target = target
        self.components = tmp_path / "components"
        self.components.mkdir()
        if target == "linux":
            self.oem = tmp_path / "windows" / "OEM"
            self.temp = tmp_path / "tmp" / "DUV_Talvex_Software_Updates"
        else:
            self.oem = wine_prefix() / "drive_c" / "windows" / "OEM"
            self.temp = wine_prefix() / "drive_c" / "users" / os.environ.get("USER", "root") / \
                "Temp" / "DUV_Talvex_Software_Updates"
        self.clean()
        (self.oem / "ComponentInfo").mkdir(parents=True)

    def clean(self):
        shutil.rmtree(self.oem, ignore_errors=True)
        if self.temp.exists():
            for f in self.temp.iterdir():
                f.chmod(0o644)
                f.unlink() if f.is_file() else shutil.rmtree(f)

    def program_path(self, path):
        """A path as the program under test names it."""
        if self.target == "linux":
            return str(path)
        return "Z:" + str(path).replace("/", "\\")

    def describe(self, type_name, path, version_folder=None):
        xml = f"<ComponentInfo><Path>{escape(self.program_path(path))}</Path>"
        if version_folder is not None:
            xml += f"<FolderContainingVersionXML>{escape(self.program_path(version_folder))}" \
                   "</FolderContainingVersionXML>"
        (self.oem / "ComponentInfo" / f"{type_name.lower()}_info.xml").write_text(xml + "</ComponentInfo>")

    def install(self, folder, name, type_name, major, minor, date, pre=""):
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "Version.xml").write_text(
            f"<VersionInfo><Name>{escape(name)}</Name><Type>{type_name}</Type><VersionData>"
            f"<MajorVersion>{major}</MajorVersion><MinorVersion>{minor}</MinorVersion>"
            f"<Date>{date}</Date><PreRelease>{escape(pre)}</PreRelease></VersionData>"
            "<PrerequisiteData/></VersionInfo>")

    def platform_library(self):
        (self.oem / "DUVPlatformLib.dll").write_bytes(b"MZ")

    def temp_files(self):
        return sorted(p.name for p in self.temp.iterdir()) if self.temp.exists() else []


class Source:
    def __init__(self, target, tmp_path):
        self.target = target
        self.folder = tmp_path / "source"
        self.folder.mkdir()
        self.server = None
        self.log = tmp_path / "server.log"

    def tool(self, variant="BXUpdateTool.exe"):
        self.tool_file(TOOLS / variant)

    def tool_file(self, path):
        shutil.copy(path, self.folder / "BXUpdateTool.exe")

    def package(self, name, content):
        path = self.folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return sign(path)

    def index(self, type_name, entries):
        """entries: {id: [(from, to, file, signature), ...]}"""
        xml = "<updates>"
        for ident, links in entries.items():
            xml += f"<component><id>{escape(ident)}</id>"
            for frm, to, file, signature in links:
                xml += (f"<version><from>{escape(frm)}</from><to>{escape(to)}</to><update>"
                        f"<file>{escape(file)}</file><signature>{signature}</signature></update></version>")
            xml += "</component>"
        (self.folder / f"{type_name.lower()}.xml").write_text(xml + "</updates>", encoding="utf-8")

    def all_indexes(self):
        """An empty index for every type that has none yet."""
        for t in TYPES[:-1]:
            if not (self.folder / f"{t.lower()}.xml").exists():
                self.index(t, {})

    def serve(self):
        address = urlsplit(build_setting(self.target, "TALVEX_UPDATE_SERVER"))
        port = address.port or 80
        self.server = subprocess.Popen(
            [sys.executable, str(ROOT / "tests" / "servers" / "fault_server.py"), "--port", str(port),
             "--root", str(self.folder), "--strict"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for _ in range(100):
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", port)) == 0:
                    return
            if self.server.poll() is not None:
                raise RuntimeError(f"the test server could not listen on port {port}: "
                                   + self.server.stdout.read().decode())
            time.sleep(0.05)
        raise RuntimeError("the test server did not start")

    def serve_nginx(self, work):
        """The source served by nginx, as a plain static web server would serve it."""
        address = urlsplit(build_setting(self.target, "TALVEX_UPDATE_SERVER"))
        port = address.port or 80
        conf = work / "nginx.conf"
        conf.write_text(f"""
daemon off; worker_processes 1; pid {work}/nginx.pid; error_log {work}/nginx-error.log;
user root;  # the workers must read the test folders, which only root may enter
events {{ worker_connections 64; }}
http {{
  access_log {work}/nginx-access.log; client_body_temp_path {work}/body;
  proxy_temp_path {work}/proxy; fastcgi_temp_path {work}/fastcgi;
  uwsgi_temp_path {work}/uwsgi; scgi_temp_path {work}/scgi;
  server {{ listen 127.0.0.1:{port}; location /update/ {{ alias {self.folder}/; }} }}
}}
""")
        self.server = subprocess.Popen(["nginx", "-c", str(conf)], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        for _ in range(100):
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", port)) == 0:
                    return
            time.sleep(0.05)
        raise RuntimeError(f"nginx could not listen on port {port}")

    def requests(self):
        address = urlsplit(build_setting(self.target, "TALVEX_UPDATE_SERVER"))
        import json
        import urllib.request
        with urllib.request.urlopen(f"http://127.0.0.1:{address.port or 80}/_requests") as r:
            return json.loads(r.read())

    def stop(self):
        if self.server:
            self.server.terminate()
            self.server.wait()


def sign(path):
    out = subprocess.run([str(PUBLISH), "sign", str(path)], check=True, capture_output=True, text=True)
    return out.stdout.split()[0]
