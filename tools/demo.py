#!/usr/bin/env python3
"""Runs BRIGHTBG.COM in DOSBox on an emulated PC. With a display, DOSBox opens in a window that
stays until you close it. Without one, it runs headless under Xvfb, writes a screenshot, prints
the final DOS text screen in the terminal in 24-bit colour, and ends with BRIGHTBG's exit
status and the adapter it found. With --keeper it shows BRIGHTKP.COM instead: installed first,
then a mode set, then BRIGHTBG's sample lines written by a build without BRIGHTBG's own switch,
still bright because the keeper switched after the mode set."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
# The emulator suite's DOSBox driver, report format, build paths and PC facts.
import paths  # noqa: E402
import pc  # noqa: E402
import report as reports  # noqa: E402
from cases import Harness  # noqa: E402
from emulators import dosbox, xvfb  # noqa: E402
from emulators.dosboxx import MODE3_COM  # noqa: E402

MACHINES = list(dosbox.MACHINES)
DEMO_DISPLAYS = range(90, 100)  # X display numbers the headless demo may use
WARNING_TEXT = "Warning:"


def need_packages(names):
    subprocess.run([os.path.join(ROOT, "tools", "install-deps")] + list(names), check=True)


def start_mode(machine):
    return pc.MODE_MONO_TEXT if machine == "hercules" else pc.MODE_COLOUR_TEXT80


# The keeper's demonstration: BRIGHTKP.COM, a mode set (MODE3.COM), and the sample lines from
# the build of BRIGHTBG without its own switch, under the name SAMPLES.COM.
KEEPER_FILES = {"BRIGHTKP.COM": paths.PROGRAMS["BRIGHTKP.COM"], "MODE3.COM": None,
                "SAMPLES.COM": paths.PROGRAMS["noswitch"]}


def windowed(machine, folder, keeper):
    """DOSBox in a window on the user's display, left at the DOS prompt."""
    commands = "cls\nBRIGHTKP.COM\nMODE3.COM\nSAMPLES.COM" if keeper else "cls\nBRIGHTBG.COM"
    conf = dosbox.write_conf(folder, machine, commands, stay=True)
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], cwd=folder,
                   env=dict(os.environ, HOME=folder), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def headless(machine, folder, picture, keeper):
    """Runs the harness (blank screen, program, report, hold) under Xvfb; returns the report.
    For the keeper, BRIGHTKP.COM is installed first, the harness's own start-state mode set comes
    after it, and the program is SAMPLES.COM."""
    case = Harness("demo", machine, 0, mode=start_mode(machine))
    command = reports.harness_command(case, hold=True, blank=True)
    if keeper:
        shutil.copy(paths.PROGRAMS["noswitch"], os.path.join(folder, "BRIGHTBG.COM"))
        command = "BRIGHTKP.COM > NUL\n" + command
    outcome = dosbox.session(folder, machine, command, picture=picture,
                             displays=xvfb.Displays(DEMO_DISPLAYS))
    if outcome.report is None:
        raise SystemExit("demo: DOSBox gave no report: " + outcome.detail)
    if outcome.picture is None:
        raise SystemExit("demo: no picture of the DOSBox window: " +
                         "; ".join(outcome.machine_fails))
    return reports.parse_report(outcome.report)


BLANK_CELL = 0x0720  # the harness's blank screen: spaces in light grey on black


def shown_rows(report):
    """The screen's rows down to the last that holds anything."""
    rows = sorted(report["screen"])
    while rows and all(c == BLANK_CELL for c in report["screen"][rows[-1]]):
        rows.pop()
    return rows


def screen_lines(report):
    return ["".join(chr(c & 0xFF) for c in report["screen"][r]) for r in sorted(report["screen"])]


def bright_backgrounds(report):
    """Whether attribute bit 7 shows as background intensity on this screen now."""
    machine = report["machine"]
    if report["mode"] == pc.MODE_MONO_TEXT:
        return False
    if pc.is_vga(machine):
        return not report["acmode"] & pc.AC_BLINK_ENABLE
    if pc.has_ega_bios(machine):
        return False  # DOSBox 0.74's EGA ignores the BIOS service, so it still blinks
    return not report["crtmode"] & pc.CGA_MODE_BLINK


def adapter_found(report, machine):
    """The adapter as the run showed it, in words."""
    status = report["runs"][1]["status"] & 0xFF
    calls = reports.palette_calls(report["calls"].get(1, []))
    if status == pc.EXIT_NO_ADAPTER:
        return "no graphics adapter (a plain monochrome card): nothing switched"
    if status == pc.EXIT_NEEDS_386:
        return "none looked for: the processor is older than an 80386"
    if any(WARNING_TEXT in line for line in screen_lines(report)):
        return "not a CGA, EGA or VGA (DOSBox machine=%s): nothing switched" % machine
    if calls:
        kind = "VGA (code 9)" if pc.is_vga(report["machine"]) else "EGA (code 3)"
        return kind + ": switched through the video BIOS, int 10h AX=1003h BL=0"
    return "CGA (code 1): switched through the mode control register, port 3D8h"


def sgr(rgb, background):
    return "%d;2;%d;%d;%d" % (((48 if background else 38),) + rgb)


def render(report, bright):
    """The text screen as lines of 24-bit ANSI colour; bit 7 blinks where it is not intensity."""
    mono = report["mode"] == pc.MODE_MONO_TEXT
    out = []
    for row in shown_rows(report):
        line, last = [], None
        for cell in report["screen"][row]:
            ch, attr = cell & 0xFF, cell >> 8
            fg, bg = attr & 0x0F, (attr >> 4) & 0x07
            if bright:
                bg |= (attr & pc.BLINK_BIT) >> 4
            if mono:  # a monochrome display: light or bright on black, or inverse
                fg, bg = (0, 7) if bg == 7 and fg & 7 == 0 else (7 | (fg & 8), 0)
            style = "0;" + sgr(pc.PALETTE[fg], False) + ";" + sgr(pc.PALETTE[bg], True)
            if attr & pc.BLINK_BIT and not bright:
                style += ";5"
            if style != last:
                line.append("\x1b[" + style + "m")
                last = style
            line.append(bytes([ch]).decode("cp437") if ch >= 0x20 else " ")
        out.append("".join(line) + "\x1b[0m")
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--machine", default=os.environ.get("MACHINE") or "vgaonly",
                        choices=MACHINES, help="the DOSBox machine (default vgaonly, or $MACHINE)")
    parser.add_argument("--headless", action="store_true", help="even where there is a display")
    parser.add_argument("--keeper", action="store_true",
                        help="show BRIGHTKP.COM: installed, a mode set, the samples still bright")
    parser.add_argument("--picture", help="the screenshot's path "
                        "(default build/demo/brightbg-MACHINE.png)")
    args = parser.parse_args()
    use_window = bool(os.environ.get("DISPLAY")) and not args.headless
    need_packages(["dosbox"] + ([] if use_window else ["xvfb", "imagemagick", "x11-utils"]))
    needed = [paths.PROGRAM, paths.HARNESS]
    if args.keeper:
        needed += [p for p in KEEPER_FILES.values() if p]
    for path in needed:
        if not os.path.exists(path):
            raise SystemExit("demo: %s is missing; run make first" % path)
    name = "BRIGHTKP" if args.keeper else "BRIGHTBG"

    folder = tempfile.mkdtemp(prefix="brightbg-demo-")
    try:
        shutil.copy(paths.PROGRAM, os.path.join(folder, "BRIGHTBG.COM"))
        shutil.copy(paths.HARNESS, os.path.join(folder, "HARNESS.COM"))
        if args.keeper:
            for dos_name, path in KEEPER_FILES.items():
                if path:
                    shutil.copy(path, os.path.join(folder, dos_name))
                else:
                    with open(os.path.join(folder, dos_name), "wb") as f:
                        f.write(MODE3_COM)
        if use_window:
            print("%s in DOSBox (machine=%s): close the DOSBox window to end." % (
                name, args.machine))
            windowed(args.machine, folder, args.keeper)
            return 0
        picture = os.path.abspath(args.picture or os.path.join(
            ROOT, "build", "demo", "%s-%s.png" % (name.lower(), args.machine)))
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        report = headless(args.machine, folder, picture, args.keeper)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    bright = bright_backgrounds(report)
    if args.keeper:
        print("BRIGHTKP installed, then a mode set, then the sample lines with no switch of their "
              "own, on DOSBox machine=%s; the DOS screen afterwards:" % args.machine)
    else:
        print("BRIGHTBG on DOSBox machine=%s; the DOS screen afterwards:" % args.machine)
    for line in render(report, bright):
        print(line)
    print("screenshot: %s" % picture)
    print("attribute bit 7: %s" % ("bright backgrounds" if bright else "blinking"))
    if args.keeper:
        print("switched by: BRIGHTKP, after the mode set" if bright else
              "switched by: nothing, the keeper did not act")
    else:
        print("adapter: %s" % adapter_found(report, args.machine))
    status = report["runs"][1]["status"] & 0xFF
    print("exit status: %d" % status)
    return 0


if __name__ == "__main__":
    sys.exit(main())
