#!/usr/bin/env python3
"""Builds the release files twice, in two fresh build directories a few seconds apart, and
checks that BRIGHTBG.COM, BRIGHTKP.COM, BRIGHTBG.ZIP (with the SOURCES.ZIP inside it) and
BRIGHTBG.IMG come out byte for byte the same, that every time in them is the last commit's, and that
SOURCE_DATE_EPOCH, when set, is the time they carry instead."""
import calendar
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "rig"))
import checklist  # noqa: E402, after the sys.path set-up above


def release_programs():
    """The release's programs, as tools/release.sh names them for the package and the floppy."""
    with open(os.path.join(ROOT, "tools", "release.sh")) as f:
        return re.search(r'^RELEASE_PROGRAMS="([^"]+)"', f.read(), re.M).group(1).split()


PROGRAMS = release_programs()
TARGETS = [name.split(".")[0].lower() + ".elf" for name in PROGRAMS]  # their DOS builds
RELEASE = PROGRAMS + ["BRIGHTBG.ZIP", "BRIGHTBG.IMG"]
SOURCES = "SOURCE/BRIGHTBG/SOURCES.ZIP"
# ZIP and FAT times count in two-second steps: builds this far apart fall on different ones.
APART_S = 2.5
OTHER_EPOCH = 946684800  # 2000-01-01 00:00:00 UTC, a time no commit of the project has


def environment(epoch=None):
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    return env


def build_program(build):
    """The DOS build of the release's programs alone, in build/dos, copied to build/ as make
    does."""
    dos = os.path.join(build, "dos")
    for command in (["cmake", "-S", ROOT, "-B", dos, "-DBRIGHTBG_DOS=ON"],
                    ["cmake", "--build", dos, "--target"] + TARGETS,
                    ["cmake", "-E", "copy"] + [os.path.join(dos, p) for p in PROGRAMS] +
                    [build]):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode:
            return "%s failed: %s" % (" ".join(command[:2]),
                                      done.stdout[-300:] + done.stderr[-300:])
    return None


def package_and_floppy(build, epoch=None):
    for tool in ("make-package", "make-floppy"):
        done = subprocess.run([os.path.join(ROOT, "tools", tool)], capture_output=True,
                              text=True, env=dict(environment(epoch), BUILD=build))
        if done.returncode:
            return "%s failed: %s" % (tool, done.stderr.strip()[-300:])
    return None


# ZIP and FAT store a time in two-second steps: zip rounds an odd second up, mtools down.
DOS_TIME_STEP_S = 1
SHOWN_MAX = 5  # wrong times listed, of the many a wrong archive has


def zip_times(data, where):
    """(entry, time) of every entry of a ZIP, and of the ZIPs inside it."""
    found = []
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        for info in z.infolist():
            found.append((where + info.filename, info.date_time))
            if info.filename.endswith(".ZIP"):
                found += zip_times(z.read(info), where + info.filename + ":")
    return found


def fat_times(image):
    """(entry, time) of every entry in a FAT12 floppy's root directory, the volume label's
    included: its written time and, where set, its creation time."""
    sector, reserved, fats, entries = struct.unpack_from("<HxHBH", image, 11)
    fat_sectors = struct.unpack_from("<H", image, 22)[0]
    root = (reserved + fats * fat_sectors) * sector
    found = []
    for offset in range(root, root + entries * 32, 32):
        entry = image[offset:offset + 32]
        if entry[0] in (0, 0xE5):
            continue
        name = entry[:11].decode("latin1").rstrip()
        for what, time_at, date_at in (("written", 22, 24), ("created", 14, 16)):
            stamp, day = struct.unpack_from("<HH", entry, time_at)
            if what == "created" and (stamp, day) == (0, 0):
                continue
            found.append(("%s (%s)" % (name, what), (
                1980 + (day >> 9), (day >> 5) & 15, day & 31,
                stamp >> 11, (stamp >> 5) & 63, (stamp & 31) * 2)))
    return found


def time_problems(build, epoch):
    with open(os.path.join(build, "BRIGHTBG.ZIP"), "rb") as f:
        stamps = zip_times(f.read(), "")
    with open(os.path.join(build, "BRIGHTBG.IMG"), "rb") as f:
        stamps += [("IMG " + name, t) for name, t in fat_times(f.read())]
    want = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))
    wrong = ["%s carries %04d-%02d-%02d %02d:%02d:%02d, not %s" % ((name,) + t + (want,))
             for name, t in stamps
             if abs(calendar.timegm(t + (0, 0, 0)) - epoch) > DOS_TIME_STEP_S]
    if len(wrong) > SHOWN_MAX:
        wrong[SHOWN_MAX:] = ["and %d more" % (len(wrong) - SHOWN_MAX)]
    if not any(name.startswith(SOURCES + ":") for name, _ in stamps):
        wrong.append("no entries read from " + SOURCES)
    if not any(name.startswith("IMG ") for name, _ in stamps):
        wrong.append("no entries read from the floppy's root directory")
    return wrong


def main():
    commit_time = int(subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=ROOT,
                                     capture_output=True, text=True, check=True).stdout)
    results = []
    with tempfile.TemporaryDirectory(prefix="brightbg-release-") as tmp:
        builds = [os.path.join(tmp, name) for name in ("first", "second")]
        with ThreadPoolExecutor(2) as pool:
            failed = [e for e in pool.map(build_program, builds) if e]
        if failed:
            return checklist.report("release", [("two DOS builds", failed)])
        found = []
        for i, build in enumerate(builds):
            if i:
                time.sleep(APART_S)
            found += [e for e in [package_and_floppy(build)] if e]
        if not found:
            for name in RELEASE:
                a, b = (open(os.path.join(d, name), "rb").read() for d in builds)
                if a != b:
                    at = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) \
                        if len(a) == len(b) else None
                    found.append("%s differs between the builds (%s)" % (
                        name, "at byte %d" % at if at is not None else
                        "%d and %d bytes" % (len(a), len(b))))
        results.append(("%s byte for byte the same from two builds %.1f s apart" % (
            ", ".join(RELEASE), APART_S), found))
        results.append(("every time in the ZIP, its SOURCES.ZIP and the floppy is the last "
                        "commit's", time_problems(builds[0], commit_time)))
        failed = package_and_floppy(builds[1], OTHER_EPOCH)
        results.append(("with SOURCE_DATE_EPOCH set, every time is that one",
                        [failed] if failed else time_problems(builds[1], OTHER_EPOCH)))
    return checklist.report("release", results)


if __name__ == "__main__":
    sys.exit(main())
