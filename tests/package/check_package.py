#!/usr/bin/env python3
"""Checks build/BRIGHTBG.ZIP: the package layout, 8.3 names, the LSM fields, and that the
program in it is the one just built."""
import io
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "rig"))
import checklist  # noqa: E402, after the sys.path set-up above

ZIP = "build/BRIGHTBG.ZIP"
# Each program in the package, and the build output it must match byte for byte.
PROGRAMS = {"BIN/%s" % name: "build/%s" % name
            for name in ("BRIGHTBG.COM", "BRIGHTKP.COM", "MODE3.COM")}
LAYOUT = set(PROGRAMS) | {
    "APPINFO/BRIGHTBG.LSM",
    "DOC/BRIGHTBG/BRIGHTBG.TXT",
    "DOC/BRIGHTBG/BRIGHTKP.TXT",
    "SOURCE/BRIGHTBG/SOURCES.ZIP",
}
MANUALS = ["DOC/BRIGHTBG/BRIGHTBG.TXT", "DOC/BRIGHTBG/BRIGHTKP.TXT"]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Platforms", "Copying-policy"]
COPYING_POLICY = "MIT"  # the licence in LICENSE
NAME_83 = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")


def problems(package, built):
    """Every way in which the package falls short, as readable lines."""
    found = []
    files = {i.filename for i in package.infolist() if not i.is_dir()}
    if files != LAYOUT:
        found.append(f"files {sorted(files)}, expected {sorted(LAYOUT)}")
    for info in package.infolist():
        for part in info.filename.rstrip("/").split("/"):
            if not NAME_83.match(part):
                found.append(f"not an 8.3 name: {part} in {info.filename}")
    for name, program in built.items():
        if name in files and package.read(name) != program:
            found.append("%s differs from the build" % name)
    if "APPINFO/BRIGHTBG.LSM" in files:
        lines = package.read("APPINFO/BRIGHTBG.LSM").decode("ascii").split("\r\n")
        if lines[0] != "Begin3" or "End" not in lines:
            found.append("LSM is not framed by Begin3 ... End")
        fields = dict(line.split(":", 1) for line in lines
                      if ":" in line and not line.startswith(" "))
        for field in LSM_FIELDS:
            if not fields.get(field, "").strip():
                found.append(f"LSM field {field} missing or empty")
        if fields.get("Author", "").strip() != "BRIGHTBG developers":
            found.append("LSM Author is not 'BRIGHTBG developers'")
        if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", fields.get("Entered-date", "").strip()):
            found.append("LSM Entered-date is not a date")
        if fields.get("Copying-policy", "").strip() != COPYING_POLICY:
            found.append(f"LSM Copying-policy is not '{COPYING_POLICY}'")
    for manual in MANUALS:
        if manual not in files:
            continue
        text = package.read(manual)
        name = os.path.basename(manual)
        if text.replace(b"\r\n", b"").find(b"\n") >= 0 or not text.endswith(b"\r\n"):
            found.append("%s has line ends other than CR LF" % name)
        if any(len(line) > 79 for line in text.split(b"\r\n")):
            found.append("%s has lines over 79 characters" % name)
    if "SOURCE/BRIGHTBG/SOURCES.ZIP" in files:
        sources = zipfile.ZipFile(io.BytesIO(package.read("SOURCE/BRIGHTBG/SOURCES.ZIP")))
        if "run/main.cpp" not in sources.namelist():
            found.append("SOURCES.ZIP does not hold the sources")
    return found


def self_test():
    """A package with a wrong .COM, a long name, a missing field and another licence must be
    caught."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("APPINFO/BRIGHTBG.LSM",
                   "Begin3\r\nTitle: x\r\nCopying-policy: Freeware\r\nEnd\r\n")
        z.writestr("BIN/BRIGHTBG.COM", b"\x90")
        z.writestr("BIN/BRIGHTKP.COM", b"\x90")
        z.writestr("DOC/BRIGHTBG/README-LONG.TXT", "x\n")
    found = problems(zipfile.ZipFile(buf), {name: b"\xc3" for name in PROGRAMS})
    expected = ["BRIGHTBG.COM differs from the build", "BRIGHTKP.COM differs from the build",
                "not an 8.3 name", "field Version missing", "Copying-policy is not"]
    return [e for e in expected if not any(e in f for f in found)]


def main():
    results = []
    missed = self_test()
    results.append(("the check catches a broken package", missed))
    built = {}
    for name, path in PROGRAMS.items():
        with open(path, "rb") as f:
            built[name] = f.read()
    results.append(("build/BRIGHTBG.ZIP", problems(zipfile.ZipFile(ZIP), built)))
    return checklist.report("package", results)


if __name__ == "__main__":
    sys.exit(main())
