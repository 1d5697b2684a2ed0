#!/usr/bin/env python3
"""Makes the demo: a device and an update source published with talvex-publish.

  demo_setup.py linux|windows DEMO_DIR

Device (a Talvex speech device with three kinds of components):
  SOFTWARE  one subfolder per component: "Speech" at 1.00 (a pre-release, beta1)
  VOICE     one folder holding its Version.xml: "Anna" at 3.01
  EYEGAZE   one subfolder: "Tracker" at 2.04, already up to date
On Linux the OEM folder is DEMO_DIR/windows/OEM (the program's SYSTEMROOT); under Wine it
is the prefix's C:\\windows\\OEM.

Source: DEMO_DIR/www/update, made by talvex-publish from DEMO_DIR/release/release.xml,
with the stand-in installer tool signed for the build's publisher."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))


def version_xml(name, type_name, major, minor, date, pre=""):
    return (f"<VersionInfo><Name>{name}</Name><Type>{type_name}</Type><VersionData>"
            f"<MajorVersion>{major}</MajorVersion><MinorVersion>{minor}</MinorVersion>"
            f"<Date>{date}</Date><PreRelease>{pre}</PreRelease></VersionData>"
            "<PrerequisiteData/></VersionInfo>")


def main():
    target, demo = sys.argv[1], Path(sys.argv[2]).resolve()
    shutil.rmtree(demo, ignore_errors=True)
    components = demo / "device"
    if target == "linux":
        oem = demo / "windows" / "OEM"
        show = str
    else:
        prefix = Path(os.environ["WINEPREFIX"])
        oem = prefix / "drive_c" / "windows" / "OEM"
        shutil.rmtree(oem, ignore_errors=True)
        show = lambda p: "Z:" + str(p).replace("/", "\\")
    (oem / "ComponentInfo").mkdir(parents=True)
    (oem / "DUVPlatformLib.dll").write_bytes(b"MZ")
    infos = {"software": f"<Path>{show(components / 'Software')}</Path>",
             "voice": f"<Path>{show(components / 'Voices')}</Path>"
                      f"<FolderContainingVersionXML>{show(components / 'Voices' / 'Anna')}"
                      "</FolderContainingVersionXML>",
             "eyegaze": f"<Path>{show(components / 'EyeGaze')}</Path>"}
    for name, body in infos.items():
        (oem / "ComponentInfo" / f"{name}_info.xml").write_text(f"<ComponentInfo>{body}</ComponentInfo>")
    for folder, xml in [(components / "Software" / "Speech", version_xml("Speech", "SOFTWARE", 1, 0, "2020-01-01")),
                        (components / "Software", version_xml("Speech", "SOFTWARE", 1, 0, "2020-01-01", "beta1")),
                        (components / "Voices" / "Anna", version_xml("Anna", "VOICE", 3, 1, "2019-05-05")),
                        (components / "EyeGaze" / "Tracker", version_xml("Tracker", "EYEGAZE", 2, 4, "2021-06-01"))]:
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "Version.xml" if folder.name != "Software" else folder / "version.xml").write_text(xml)

    # The release: packages, the signed installer tool, the manifest.
    from conftest import BUILD, build_setting
    from pki import make_tools
    tools = make_tools(build_setting("linux", "TALVEX_INSTALLER_PUBLISHER"),
                       BUILD["linux"] / "tools" / "test-helpers" / "BXUpdateTool.exe")
    release = demo / "release"
    (release / "packages").mkdir(parents=True)
    shutil.copy(tools / "signed.exe", release / "BXUpdateTool.exe")
    for name, size in [("speech_1_01.upd", 300_000), ("speech_1_02.upd", 2_000_000), ("anna_3_02.upd", 500_000)]:
        (release / "packages" / name).write_bytes(os.urandom(size))
    (release / "release.xml").write_text("""<release>
  <tool file="BXUpdateTool.exe"/>
  <component type="SOFTWARE" id="Speech">
    <link from="1.00 2020-01-01" to="1.01 2020-02-01" file="software/speech_1_01.upd" source="packages/speech_1_01.upd"/>
    <link from="1.01 2020-02-01" to="1.02 2020-03-01" file="software/speech_1_02.upd" source="packages/speech_1_02.upd"/>
  </component>
  <component type="VOICE" id="Anna">
    <link from="3.01 2019-05-05" to="3.02 2019-06-01" file="anna_3_02.upd" source="packages/anna_3_02.upd"/>
  </component>
  <component type="EYEGAZE" id="Tracker">
    <link from="2.03 2021-01-01" to="2.04 2021-06-01" file="tracker_2_04.upd" source="packages/anna_3_02.upd"/>
  </component>
</release>
""")
    publish = ROOT / "build" / "linux" / "tools" / "talvex-publish"
    source = demo / "www" / "update"
    subprocess.run([str(publish), "build", str(release / "release.xml"), str(source), "--verify-signature"], check=True)
    if target == "linux":
        subprocess.run([str(publish), "check", str(source), "--device", str(demo / "windows")], check=True)
    else:
        subprocess.run([str(publish), "check", str(source)], check=True)


if __name__ == "__main__":
    main()
