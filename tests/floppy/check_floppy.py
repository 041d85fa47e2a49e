#!/usr/bin/env python3
"""Checks build/BRIGHTBG.IMG: read back with mtools, a 1.44 MB FAT12 floppy labelled BRIGHTBG
that holds the build's BRIGHTBG.COM, BRIGHTKP.COM, MODE3.COM and the manuals and nothing else; then
A:\\BRIGHTBG.COM, run from the mounted image in DOSBox, must leave the screen the simulated PC
predicts."""

import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IMAGE = os.path.join(ROOT, "build", "BRIGHTBG.IMG")
# Each file of the image, and the build output it must match byte for byte.
FILES = {
    "BRIGHTBG.COM": os.path.join(ROOT, "build", "BRIGHTBG.COM"),
    "BRIGHTBG.TXT": os.path.join(ROOT, "docs", "BRIGHTBG.TXT"),
    "BRIGHTKP.COM": os.path.join(ROOT, "build", "BRIGHTKP.COM"),
    "BRIGHTKP.TXT": os.path.join(ROOT, "docs", "BRIGHTKP.TXT"),
    "MODE3.COM": os.path.join(ROOT, "build", "MODE3.COM"),
}
LABEL = "BRIGHTBG"
SECTOR_BYTES = 512
SECTORS = 2880  # 80 tracks, 2 heads, 18 sectors: a 1.44 MB disk
FAT_TYPE = "FAT12"


def mtools(*args):
    """An mtools command's standard output as bytes, or None when it fails."""
    done = subprocess.run(list(args), capture_output=True)
    return done.stdout if done.returncode == 0 else None


def boot_sector_field(info, name):
    """One "name: value" or name="value" line of minfo's boot sector information."""
    for line in info.splitlines():
        for separator in (": ", "="):
            if line.startswith(name + separator):
                return line[len(name) + len(separator):].strip().strip('"').strip()
    return None


def image_problems(image):
    """Every way in which the image falls short, read back with mtools, as readable lines."""
    found = []
    if os.path.getsize(image) != SECTORS * SECTOR_BYTES:
        found.append("image is %d bytes, not %d" % (os.path.getsize(image), SECTORS * SECTOR_BYTES))
    info = (mtools("minfo", "-i", image, "::") or b"").decode(errors="replace")
    for name, want in (("disk type", FAT_TYPE), ("sector size", "%d bytes" % SECTOR_BYTES),
                       ("small size", "%d sectors" % SECTORS)):
        if boot_sector_field(info, name) != want:
            found.append("boot sector %s is %r, not %r" % (name, boot_sector_field(info, name),
                                                           want))
    label = (mtools("mlabel", "-s", "-i", image, "::") or b"").decode(errors="replace")
    if label.split() != ["Volume", "label", "is", LABEL]:
        found.append("volume label: %r, not %s" % (label.strip(), LABEL))
    listing = (mtools("mdir", "-b", "-i", image, "::") or b"").decode(errors="replace")
    names = {line.strip().removeprefix("::/") for line in listing.splitlines() if line.strip()}
    if names != set(FILES):
        found.append("root directory holds %s, not %s" % (sorted(names), sorted(FILES)))
    for name, source in FILES.items():
        if name not in names:
            continue
        with open(source, "rb") as f:
            wanted = f.read()
        if mtools("mcopy", "-n", "-i", image, "::" + name, "-") != wanted:
            found.append("%s differs from %s" % (name, os.path.relpath(source, ROOT)))
    return found


# The DOSBox run from the image, through the emulator suite's harness, driver and comparisons:
# C: holds HARNESS.COM alone, A: is a copy of the image, and the harness, started from A:,
# runs A:\BRIGHTBG.COM and writes its report onto the image.
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "rig"))
import checklist  # noqa: E402, after the sys.path set-up above
import checks  # noqa: E402, after the sys.path set-up above
import model  # noqa: E402, after the sys.path set-up above
import paths  # noqa: E402, after the sys.path set-up above
import report  # noqa: E402, after the sys.path set-up above
from cases import DOSBOX, Harness  # noqa: E402, after the sys.path set-up above
from emulators import dosbox  # noqa: E402, after the sys.path set-up above
from suite import waived_by  # noqa: E402, after the sys.path set-up above

FLOPPY_CASE = Harness("floppy_vga", "vgaonly", 9, on=(DOSBOX,))


def dosbox_problems(image):
    """How the run of A:\\BRIGHTBG.COM from a copy of the image differs from the simulated PC's."""
    case = FLOPPY_CASE
    folder = tempfile.mkdtemp(prefix="brightbg-floppy-")
    try:
        drive_a = os.path.join(folder, "A.IMG")
        drive_c = os.path.join(folder, "c")
        os.mkdir(drive_c)
        shutil.copy(image, drive_a)
        shutil.copy(paths.HARNESS, os.path.join(drive_c, "HARNESS.COM"))
        command = 'imgmount a "%s" -t floppy\na:\nC:\\%s' % (
            drive_a, report.harness_command(case))
        conf = dosbox.write_conf(drive_c, case.machine, command)
        predicted, text = model.predict(dosbox.MACHINES[case.machine], case)
        if predicted is None:
            return [text]
        env = dict(os.environ, HOME=folder, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
        try:
            subprocess.run(["dosbox", "-conf", conf, "-noconsole"], cwd=folder, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=dosbox.RUN_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return ["DOSBox did not exit within %g s" % dosbox.RUN_TIME_LIMIT]
        text = mtools("mcopy", "-n", "-i", drive_a, "::" + report.REPORT_NAME, "-")
        if text is None:
            return ["no %s on the image after the DOSBox run" % report.REPORT_NAME]
        emu = report.parse_report(text.decode(errors="replace"))
        fails = []
        if emu["machine"] is None or not dosbox.SIGNATURES[case.machine](emu["machine"]):
            fails.append("DOSBox did not run machine=%s" % case.machine)
        return fails + checks.expectations(case, emu, predicted, None) + checks.differential(
            case, emu, predicted, None, waived_by(case, dosbox))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# Broken copies of the image, each made by one mtools command, what the mtools check must say
# about it, and what the DOSBox run must say where the copy goes through DOSBox too.
BROKEN = [
    ("without BRIGHTBG.COM", ["mdel", "::BRIGHTBG.COM"], "root directory holds",
     "DOS could not run BRIGHTBG.COM"),
    ("with another BRIGHTBG.TXT", ["mcopy", "-o", "{other}", "::BRIGHTBG.TXT"],
     "BRIGHTBG.TXT differs", None),
    ("labelled otherwise", ["mlabel", "::NOTBRIGHT"], "volume label", None),
    ("with a file too many", ["mcopy", "{other}", "::EXTRA.TXT"], "root directory holds", None),
]


def broken_copy(folder, name, command):
    copy = os.path.join(folder, name.replace(" ", "_") + ".IMG")
    shutil.copy(IMAGE, copy)
    other = os.path.join(folder, "OTHER.TXT")
    with open(other, "wb") as f:
        f.write(b"not the manual\r\n")
    args = [a.format(other=other) for a in command]
    subprocess.run([args[0], "-i", copy] + args[1:], capture_output=True)
    return copy


def self_test(folder, pool):
    """Each broken image must be caught by the check it breaks."""
    missed = []
    dosbox_runs = []
    for name, command, expected, in_dosbox in BROKEN:
        copy = broken_copy(folder, name, command)
        if not any(expected in line for line in image_problems(copy)):
            missed.append("the image %s passed the mtools check" % name)
        if in_dosbox:
            dosbox_runs.append((name, in_dosbox, pool.submit(dosbox_problems, copy)))
    for name, expected, run in dosbox_runs:
        if not any(expected in line for line in run.result()):
            missed.append("the image %s passed the DOSBox run" % name)
    return missed


def main():
    subprocess.run([os.path.join(ROOT, "tools", "install-deps"), "mtools", "dosbox"], check=True)
    for path in [IMAGE, paths.HARNESS, paths.MODEL] + list(FILES.values()):
        if not os.path.exists(path):
            print("missing %s: run make floppy first" % os.path.relpath(path, ROOT))
            return 2
    folder = tempfile.mkdtemp(prefix="brightbg-floppy-broken-")
    try:
        with ThreadPoolExecutor(max_workers=2) as pool:
            real_run = pool.submit(dosbox_problems, IMAGE)
            results = [("the checks catch broken images", self_test(folder, pool)),
                       ("build/BRIGHTBG.IMG read back with mtools", image_problems(IMAGE)),
                       ("A:\\BRIGHTBG.COM from the image in DOSBox (%s)" % FLOPPY_CASE.machine,
                        real_run.result())]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return checklist.report("floppy", results)


if __name__ == "__main__":
    sys.exit(main())
