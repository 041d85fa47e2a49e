#!/usr/bin/env python3
"""Runs BRIGHTBG.COM in DOSBox on an emulated PC. With a display, DOSBox opens in a window that
stays until you close it. Without one, it runs headless under Xvfb, writes a screenshot, prints
the final DOS text screen in the terminal in 24-bit colour, and ends with BRIGHTBG's exit
status and the adapter it found."""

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
import paths  # noqa: E402, after the sys.path set-up above
import pc  # noqa: E402, after the sys.path set-up above
import report as reports  # noqa: E402, after the sys.path set-up above
import start_state  # noqa: E402, after the sys.path set-up above
from cases import Harness  # noqa: E402, after the sys.path set-up above
from emulators import dosbox, xvfb  # noqa: E402, after the sys.path set-up above

MACHINES = list(dosbox.MACHINES)
DEMO_DISPLAYS = range(90, 100)  # X display numbers the headless demo may use
WARNING_TEXT = "Warning:"


def need_packages(names):
    subprocess.run([os.path.join(ROOT, "tools", "install-deps")] + list(names), check=True)


def start_mode(machine):
    return pc.MODE_MONO_TEXT if machine == "hercules" else pc.MODE_COLOUR_TEXT80


def windowed(machine, folder):
    """DOSBox in a window on the user's display, left at the DOS prompt."""
    conf = dosbox.write_conf(folder, machine, "cls\nBRIGHTBG.COM", stay=True)
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], cwd=folder,
                   env=dict(os.environ, HOME=folder), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def headless(machine, folder, picture):
    """Runs the harness (blank screen, program, report, hold) under Xvfb; returns the report."""
    case = Harness("demo", machine, 0, mode=start_mode(machine))
    command = reports.harness_command(case, hold=True, blank=True)
    outcome = dosbox.session(folder, machine, command, picture=picture,
                             displays=xvfb.Displays(DEMO_DISPLAYS))
    if outcome.report is None:
        raise SystemExit("demo: DOSBox gave no report: " + outcome.detail)
    if outcome.picture is None:
        raise SystemExit("demo: no picture of the DOSBox window: " +
                         "; ".join(outcome.machine_fails))
    return reports.parse_report(outcome.report)


def shown_rows(report):
    """The screen's rows down to the last that holds anything."""
    rows = sorted(report["screen"])
    while rows and all(c == start_state.BLANK_CELL for c in report["screen"][rows[-1]]):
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
    parser.add_argument("--picture", help="the screenshot's path "
                        "(default build/demo/brightbg-MACHINE.png)")
    args = parser.parse_args()
    use_window = bool(os.environ.get("DISPLAY")) and not args.headless
    need_packages(["dosbox"] + ([] if use_window else ["xvfb", "imagemagick", "x11-utils"]))
    for path in (paths.PROGRAM, paths.HARNESS):
        if not os.path.exists(path):
            raise SystemExit("demo: %s is missing; run make first" % path)

    folder = tempfile.mkdtemp(prefix="brightbg-demo-")
    try:
        shutil.copy(paths.PROGRAM, os.path.join(folder, "BRIGHTBG.COM"))
        shutil.copy(paths.HARNESS, os.path.join(folder, "HARNESS.COM"))
        if use_window:
            print("BRIGHTBG in DOSBox (machine=%s): close the DOSBox window to end." % args.machine)
            windowed(args.machine, folder)
            return 0
        picture = os.path.abspath(args.picture or os.path.join(
            ROOT, "build", "demo", "brightbg-%s.png" % args.machine))
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        report = headless(args.machine, folder, picture)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    bright = bright_backgrounds(report)
    print("BRIGHTBG on DOSBox machine=%s; the DOS screen afterwards:" % args.machine)
    for line in render(report, bright):
        print(line)
    print("screenshot: %s" % picture)
    print("attribute bit 7: %s" % ("bright backgrounds" if bright else "blinking"))
    print("adapter: %s" % adapter_found(report, args.machine))
    status = report["runs"][1]["status"] & 0xFF
    print("exit status: %d" % status)
    return 0


if __name__ == "__main__":
    sys.exit(main())
