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
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import run_dosbox as emu  # noqa: E402  (the emulator tests' DOSBox set-up and report format)

MACHINES = ["vgaonly", "svga_s3", "ega", "cga", "tandy", "pcjr", "hercules"]
DEMO_DISPLAYS = range(90, 100)  # X display numbers the headless demo may use
MONO_TEXT_MODE = 7
COLOUR_TEXT_MODE = 3
CGA_MODE_BLINK = 0x20  # bit 5 of the BIOS copy of the CGA mode control register
BLINK_BIT = 0x80  # attribute bit 7
WARNING_TEXT = "Warning:"
EXIT_NO_ADAPTER = 8
EXIT_NEEDS_386 = 1


def need_packages(names):
    subprocess.run([os.path.join(ROOT, "tools", "install-deps")] + list(names), check=True)


def start_mode(machine):
    return MONO_TEXT_MODE if machine == "hercules" else COLOUR_TEXT_MODE


def windowed(machine, folder):
    """DOSBox in a window on the user's display, left at the DOS prompt."""
    conf = os.path.join(folder, "dosbox.conf")
    command = "cls\nBRIGHTBG.COM"
    with open(conf, "w") as f:
        f.write(emu.DOSBOX_CONF.format(machine=machine, folder=folder, command=command)
                .replace("\nexit\n", "\n"))
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], cwd=folder,
                   env=dict(os.environ, HOME=folder), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def headless(machine, folder, picture):
    """Runs the harness (blank screen, program, report, hold) under Xvfb; returns the report."""
    conf = os.path.join(folder, "dosbox.conf")
    command = emu.harness_command(emu.Case("demo", machine, 0, mode=start_mode(machine)),
                                  hold=True, blank=True)
    with open(conf, "w") as f:
        f.write(emu.DOSBOX_CONF.format(machine=machine, folder=folder, command=command))
    emu.XVFB_DISPLAYS = DEMO_DISPLAYS
    displays = emu.Displays()
    display, xvfb = displays.start()
    env = dict(os.environ, HOME=folder, DISPLAY=":%d" % display, SDL_AUDIODRIVER="dummy")
    report = os.path.join(folder, "REPORT.TXT")
    dosbox = subprocess.Popen(["dosbox", "-conf", conf, "-noconsole"], cwd=folder, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + emu.RUN_TIME_LIMIT
        while not os.path.exists(report) and time.time() < deadline and dosbox.poll() is None:
            time.sleep(0.02)
        if not os.path.exists(report):
            raise SystemExit("demo: DOSBox gave no report within %g s" % emu.RUN_TIME_LIMIT)
        time.sleep(emu.PICTURE_SETTLE)
        window = emu.find_window(display)
        if window is None:
            raise SystemExit("demo: no DOSBox window to take a picture of")
        subprocess.run(["import", "-window", window, picture], env=env, check=True,
                       capture_output=True)
    finally:
        emu.stop(dosbox)
        displays.stop(display, xvfb)
    with open(report, errors="replace") as f:
        return emu.parse_report(f.read())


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
    if report["mode"] == MONO_TEXT_MODE:
        return False
    if emu.is_vga(machine):
        return not report["acmode"] & emu.AC_BLINK_ENABLE
    if emu.has_ega_bios(machine):
        return False  # DOSBox 0.74's EGA ignores the BIOS service, so it still blinks
    return not report["crtmode"] & CGA_MODE_BLINK


def adapter_found(report, machine):
    """The adapter as the run showed it, in words."""
    status = report["runs"][1]["status"] & 0xFF
    calls = emu.palette_calls(report["calls"].get(1, []))
    if status == EXIT_NO_ADAPTER:
        return "no graphics adapter (a plain monochrome card): nothing switched"
    if status == EXIT_NEEDS_386:
        return "none looked for: the processor is older than an 80386"
    if any(WARNING_TEXT in line for line in screen_lines(report)):
        return "not a CGA, EGA or VGA (DOSBox machine=%s): nothing switched" % machine
    if calls:
        kind = "VGA (code 9)" if emu.is_vga(report["machine"]) else "EGA (code 3)"
        return kind + ": switched through the video BIOS, int 10h AX=1003h BL=0"
    return "CGA (code 1): switched through the mode control register, port 3D8h"


def sgr(rgb, background):
    return "%d;2;%d;%d;%d" % (((48 if background else 38),) + rgb)


def render(report, bright):
    """The text screen as lines of 24-bit ANSI colour; bit 7 blinks where it is not intensity."""
    mono = report["mode"] == MONO_TEXT_MODE
    out = []
    for row in shown_rows(report):
        line, last = [], None
        for cell in report["screen"][row]:
            ch, attr = cell & 0xFF, cell >> 8
            fg, bg = attr & 0x0F, (attr >> 4) & 0x07
            if bright:
                bg |= (attr & BLINK_BIT) >> 4
            if mono:  # a monochrome display: light or bright on black, or inverse
                fg, bg = (0, 7) if bg == 7 and fg & 7 == 0 else (7 | (fg & 8), 0)
            style = "0;" + sgr(emu.PALETTE[fg], False) + ";" + sgr(emu.PALETTE[bg], True)
            if attr & BLINK_BIT and not bright:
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
    for path in (emu.PROGRAM, emu.HARNESS):
        if not os.path.exists(path):
            raise SystemExit("demo: %s is missing; run make first" % path)

    folder = tempfile.mkdtemp(prefix="brightbg-demo-")
    try:
        shutil.copy(emu.PROGRAM, os.path.join(folder, "BRIGHTBG.COM"))
        shutil.copy(emu.HARNESS, os.path.join(folder, "HARNESS.COM"))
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
