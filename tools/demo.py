#!/usr/bin/env python3
"""Runs BRIGHTBG.COM on an emulated PC with the adapter you name, in the emulator that shows
that adapter right: DOSBox 0.74 where its machine behaves as the real card does, DOSBox-X
(WebAssembly, run by Node) for the adapters DOSBox 0.74 lacks or gets wrong. With a display,
DOSBox 0.74 opens in a window that stays until you close it. Without one, and always on
DOSBox-X, it runs headless, writes a screenshot (two frames side by side where lines blink: the
blink's on phase, then its off phase), prints the final DOS text screen in the terminal in
24-bit colour, and ends with what the screen shows, the adapter BRIGHTBG found and its exit
status. Where the emulator cannot show what a real card would, it says so. With --keeper it
shows BRIGHTKP.COM instead: installed first (or refused, with its exit status and message),
then a mode set, then BRIGHTBG's sample lines written by a build without BRIGHTBG's own switch,
still bright where the keeper switched after the mode set."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "rig"))
# The emulation rig's drivers, report format, build paths, pixel check and PC facts.
import emulators  # noqa: E402, after the sys.path set-up above
import paths  # noqa: E402, after the sys.path set-up above
import pc  # noqa: E402, after the sys.path set-up above
import pictures  # noqa: E402, after the sys.path set-up above
import report as reports  # noqa: E402, after the sys.path set-up above
import shared  # noqa: E402, after the sys.path set-up above
import start_state  # noqa: E402, after the sys.path set-up above
from kinds import Harness, Keeper  # noqa: E402, after the sys.path set-up above
from emulators import dosbox, dosboxx, xvfb  # noqa: E402, after the sys.path set-up above

# The adapters by the names the demo, the try-it page and the README share: the emulator that
# shows each right, and its machine there. DOSBox 0.74 ignores the EGA BIOS's blink switch, and
# has no EGA on a 200-line display, no MCGA and no plain MDA: those run on DOSBox-X.
ADAPTERS = {
    "vga": (dosbox, "vgaonly"),
    "svga": (dosbox, "svga_s3"),
    "ega": (dosboxx, "ega"),
    "ega200": (dosboxx, "ega200"),
    "cga": (dosbox, "cga"),
    "tandy": (dosbox, "tandy"),
    "pcjr": (dosbox, "pcjr"),
    "mcga": (dosboxx, "mcga"),
    "hercules": (dosbox, "hercules"),
    "mda": (dosboxx, "mda"),
}
DEMO_DISPLAYS = range(90, 100)  # X display numbers the headless demo may use
WARNING_TEXT = "Warning:"
EMULATOR_NAMES = {"dosbox": "DOSBox 0.74", "dosboxx": "DOSBox-X"}
# The plain words the demo and the try-it page share for what BRIGHTBG found.
with open(os.path.join(ROOT, "web", "words.json")) as _f:
    WORDS = json.load(_f)


class Usage(argparse.ArgumentParser):
    """Argument errors as one line, with the known adapter names, and no traceback."""

    def error(self, message):
        self.exit(2, "demo: %s\n" % message)


def pick_adapter(parser, given):
    """The adapter by its name, in any case. An unknown name ends the demo as an argument error,
    in one line that names the setting as the user gave it (make demo's MACHINE=, or --machine)
    and the known names."""
    name = given.lower()
    if name not in ADAPTERS:
        setting = "MACHINE=" if os.environ.get("MACHINE") == given else "--machine "
        parser.error("%s%s is not an adapter the demo knows; the known ones: %s" % (
            setting, given, ", ".join(ADAPTERS)))
    return name


def need_packages(names):
    subprocess.run([os.path.join(ROOT, "tools", "install-deps")] + list(names), check=True)


def start_mode(machine):
    if machine in ("hercules", "mda"):
        return shared.BIOS_MODE_MONO_TEXT
    return shared.BIOS_MODE_COLOUR_TEXT80


# The keeper's demonstration: BRIGHTKP.COM, a mode set (MODE3.COM in the window; headless, the
# harness's own start-state mode set), and the sample lines from the build of BRIGHTBG without
# its own switch, under the name SAMPLES.COM. Headless, the keeper's output goes to a file, and
# its exit status to more: the shell has no %ERRORLEVEL%, so "if errorlevel N" writes N to a file
# of its own for each N the status reaches, and the status is the highest N written (the shell
# opens the file of a line whose test fails too, and leaves it empty).
KEEPER_FILES = {"BRIGHTKP.COM": paths.PROGRAMS["BRIGHTKP.COM"], "MODE3.COM": paths.MODE_SET,
                "SAMPLES.COM": paths.PROGRAMS["noswitch"]}
KEEPER_OUT = "KEEPER.TXT"
KEEPER_STATUSES = shared.exit_statuses(shared.ENDS_BRIGHTKP)
KEEPER_STATUS_FILES = {n: "KEEPER%d.TXT" % n for n in range(max(KEEPER_STATUSES.values()) + 1)}
KEEPER_LINES = ["BRIGHTKP.COM > " + KEEPER_OUT] + [
    "if errorlevel %d echo %d > %s" % (n, n, name) for n, name in KEEPER_STATUS_FILES.items()]


def keeper_files(folder):
    for dos_name, path in KEEPER_FILES.items():
        shutil.copy(path, os.path.join(folder, dos_name))


def windowed(machine, folder, keeper=False):
    """DOSBox in a window on the user's display, left at the DOS prompt, with the demo's mode
    set MODE3.COM beside the programs (DOSBox 0.74 has no MODE command), as the release ships it."""
    commands = "cls\nBRIGHTKP.COM\nMODE3.COM\nSAMPLES.COM" if keeper else "cls\nBRIGHTBG.COM"
    conf = dosbox.write_conf(folder, machine, commands, stay=True)
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], cwd=folder,
                   env=dict(os.environ, HOME=folder), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def demo_case(machine, driver):
    return Harness("demo", machine, 0, on=(driver.NAME,), mode=start_mode(machine),
                   picture=True)


def headless(driver, machine, folder, keeper=False):
    """Runs the harness (blank screen, program, report, hold) headless; returns the report, the
    path of a screenshot (PPM), the path of one in the other blink phase (None where nothing
    blinks) and the files the run left. For the keeper, BRIGHTKP.COM runs first, the harness's
    own start-state mode set comes after it, and the program is the build without BRIGHTBG's
    switch."""
    case = demo_case(machine, driver)
    program = paths.PROGRAMS["noswitch"] if keeper else paths.PROGRAM
    before = KEEPER_LINES if keeper else []
    before_files = [("BRIGHTKP.COM", paths.PROGRAMS["BRIGHTKP.COM"])] if keeper else []
    if driver is dosbox:
        command = "\n".join(before + [reports.harness_command(case, hold=True, blank=True)])
        for dos_name, path in before_files + [("BRIGHTBG.COM", program),
                                              ("HARNESS.COM", paths.HARNESS)]:
            shutil.copy(path, os.path.join(folder, dos_name))
        outcome = dosbox.session(folder, machine, command,
                                 picture=os.path.join(folder, "shot.ppm"),
                                 displays=xvfb.Displays(DEMO_DISPLAYS),
                                 other_phase=os.path.join(folder, "other.ppm"))
        if os.path.exists(os.path.join(folder, "other.ppm")):
            outcome.other_phase = os.path.join(folder, "other.ppm")
        for name in [KEEPER_OUT] + list(KEEPER_STATUS_FILES.values()):
            if os.path.exists(os.path.join(folder, name)):
                with open(os.path.join(folder, name), "rb") as f:
                    outcome.files[name] = f.read()
    else:
        outcome = driver.run(emulators.Job(case, program, folder, True, blank=True,
                                           before=tuple(before),
                                           before_files=tuple(before_files),
                                           other_phase=True))
    if outcome.report is None:
        raise SystemExit("demo: %s gave no report: %s" % (
            EMULATOR_NAMES[driver.NAME], outcome.detail))
    if outcome.picture is None:
        raise SystemExit("demo: no picture of the %s screen: %s" % (
            EMULATOR_NAMES[driver.NAME], "; ".join(outcome.machine_fails)))
    return reports.parse_report(outcome.report), outcome.picture, outcome.other_phase, \
        outcome.files


def keeper_status(files):
    """BRIGHTKP's exit status from the files the run left, or None where none was recorded."""
    reached = [n for n, name in KEEPER_STATUS_FILES.items()
               if files.get(name, b"").strip() == str(n).encode()]
    return max(reached) if reached else None


def keeper_outcome(files):
    """What BRIGHTKP did, in two lines: its message as it printed it, then installed or not,
    with its exit status."""
    said = files.get(KEEPER_OUT, b"").decode("cp437").strip().replace("\r\n", " / ")
    status = keeper_status(files)
    message = "BRIGHTKP's message: %s" % (said or "none")
    if status is None:
        return [message, "BRIGHTKP's outcome: unknown, no exit status recorded"]
    if status == KEEPER_STATUSES["EXIT_INSTALLED"]:
        return [message, "BRIGHTKP's outcome: installed and resident, exit status %d" % status]
    return [message, "BRIGHTKP's outcome: not installed, exit status %d" % status]


def keeper_caption(files, status, bright, emulator_keeps):
    """What the keeper did, in one line: printed under the screen and drawn under the picture,
    since the mode set wipes BRIGHTKP's own message from the screen."""
    outcome = keeper_status(files)
    if outcome != KEEPER_STATUSES["EXIT_INSTALLED"]:
        shown = "no sample line written" if status == pc.EXIT_NO_ADAPTER else \
            "the last three lines blink"
        return "BRIGHTKP not installed (exit status %s): nothing switched, %s" % (
            "unknown" if outcome is None else outcome, shown)
    if not bright:
        return "BRIGHTKP installed, yet the last three lines blink: it did not switch again " \
            "after the mode set"
    if emulator_keeps:
        return "BRIGHTKP installed and switched; the mode set kept bright backgrounds by " \
            "itself here, so the picture does not show the keeper's switch after it"
    return "BRIGHTKP installed; the mode set brought blinking back and BRIGHTKP switched " \
        "again: the last three lines are bright"


def edges(picture):
    """How many horizontally neighbouring pixels differ: more in the blink phase that shows the
    blinking text (or the cursor) than in the one that hides it."""
    width, height, pixels = pictures.read_ppm(picture)
    row_bytes = width * 3
    count = 0
    for y in range(height):
        row = pixels[y * row_bytes:(y + 1) * row_bytes]
        count += sum(1 for x in range(3, row_bytes, 3) if row[x:x + 3] != row[x - 3:x])
    return count


FRAME_GAP = "4x0"  # pixels of border either side of each frame in a two-frame picture
FRAME_GAP_COLOUR = "#808080"


# PNGs without the time they were written, so that a picture made again is the same file.
PNG_TIMELESS = ["-define", "png:exclude-chunks=date,time"]


# A caption drawn under the picture: its band's height, type and colours.
CAPTION_BAND = "0x28"
CAPTION_FONT = ["-font", "DejaVu-Sans", "-pointsize", "14"]
CAPTION_BACKGROUND = (0x20, 0x20, 0x20)
CAPTION_COLOURS = ["-background", "#%02x%02x%02x" % CAPTION_BACKGROUND, "-fill", "#ffffff"]


def save_picture(shot, other, picture, blinking, caption=None):
    """The screenshot as PNG: where lines blink, the on phase and the off phase side by side;
    elsewhere the one of the two shots that shows the cursor, so that a picture made again is
    the same whenever the cursor's own blink was caught. A caption, where given, goes in a band
    under the frames."""
    frames = [shot] if other is None else sorted([shot, other], key=edges, reverse=True)
    two = blinking and len(frames) == 2
    command = ["convert"] + (frames + ["-bordercolor", FRAME_GAP_COLOUR, "-border", FRAME_GAP,
                                       "+append"] if two else [frames[0]])
    if caption:
        command += ["+repage"] + CAPTION_COLOURS + ["-gravity", "South", "-splice",
                                                    CAPTION_BAND] + \
            CAPTION_FONT + ["-annotate", "+0+6", caption]
    subprocess.run(command + PNG_TIMELESS + [picture], check=True)
    return two


def shown_rows(report):
    """The screen's rows down to the last that holds anything."""
    rows = sorted(report["screen"])
    while rows and all(c == start_state.BLANK_CELL for c in report["screen"][rows[-1]]):
        rows.pop()
    return rows


def screen_lines(report):
    return ["".join(chr(c & 0xFF) for c in report["screen"][r]) for r in sorted(report["screen"])]


def bright_backgrounds(report, picture):
    """Whether the picture shows the six lines in their colours, bit 7 as a bright background."""
    return not pictures.check(picture, report["cols"], report["rows"],
                              pictures.lines_in_report(report))


def code_words(name):
    """An adapter code of BRIGHTBG's detection, by its C++ name: its value and what it means."""
    return "adapter code %d, BRIGHTBG's code for %s" % (
        shared.number("run/main.cpp", name, signed=True), WORDS["codes"][name])


def adapter_found(report, machine):
    """The adapter as the run showed it, in words."""
    status = report["runs"][1]["status"] & 0xFF
    calls = reports.palette_calls(report["calls"].get(1, []))
    if status == pc.EXIT_NO_ADAPTER:
        return "none (adapter code %d): nothing switched" % pc.ADAPTER_NONE
    if status == pc.EXIT_NEEDS_386:
        return "none looked for: the processor is older than an 80386"
    if any(WARNING_TEXT in line for line in screen_lines(report)):
        return "%s (machine=%s), as its warning says: nothing switched" % (
            WORDS["not_switched"].lower(), machine)
    if calls:
        kind = "VGA (%s)" % code_words("ADAPTER_VGA") if pc.is_vga(report["machine"]) \
            else "EGA (%s)" % code_words("ADAPTER_EGA")
        return kind + ": switched through the video BIOS, int 10h AX=1003h BL=0"
    return "CGA (%s): switched through the mode control register, port 3D8h" % code_words(
        "ADAPTER_CGA")


def sgr(rgb, background):
    return "%d;2;%d;%d;%d" % (((48 if background else 38),) + rgb)


def render(report, bright):
    """The text screen as lines of 24-bit ANSI colour; bit 7 blinks where it is not intensity."""
    mono = report["mode"] == shared.BIOS_MODE_MONO_TEXT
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
    parser = Usage(description=__doc__)
    parser.add_argument("--machine", default=os.environ.get("MACHINE") or "vga",
                        help="the adapter: %s (default vga, or $MACHINE)" % ", ".join(ADAPTERS))
    parser.add_argument("--headless", action="store_true", help="even where there is a display")
    parser.add_argument("--keeper", action="store_true",
                        help="show BRIGHTKP.COM: its install (or refusal), a mode set, the samples")
    parser.add_argument("--picture", help="the screenshot's path "
                        "(default build/demo/brightbg-ADAPTER.png)")
    args = parser.parse_args()
    args.machine = pick_adapter(parser, args.machine)
    driver, machine = ADAPTERS[args.machine]
    emulator = EMULATOR_NAMES[driver.NAME]
    use_window = driver is dosbox and bool(os.environ.get("DISPLAY")) and not args.headless
    if driver is dosbox:
        need_packages(["dosbox"] + ([] if use_window else ["xvfb", "imagemagick", "x11-utils"]))
    else:
        need_packages(["imagemagick"])
        subprocess.run([os.path.join(ROOT, "tools", "npm-deps")], check=True)
    needed = [paths.PROGRAM, paths.HARNESS]
    if args.keeper:
        needed += [p for p in KEEPER_FILES.values() if p]
    for path in needed:
        if not os.path.exists(path):
            raise SystemExit("demo: %s is missing; run make demo" % path)
    name = "BRIGHTKP" if args.keeper else "BRIGHTBG"

    folder = tempfile.mkdtemp(prefix="brightbg-demo-")
    try:
        if use_window:
            shutil.copy(paths.PROGRAM, os.path.join(folder, "BRIGHTBG.COM"))
            keeper_files(folder)
            print("%s in %s (machine=%s): close the DOSBox window to end. MODE3 at its prompt "
                  "sets the text mode again, as MODE CO80 would." % (name, emulator, machine))
            windowed(machine, folder, args.keeper)
            return 0
        if driver is dosboxx and os.environ.get("DISPLAY") and not args.headless:
            print("DOSBox-X runs headless here (its WebAssembly build opens no window).")
        picture = os.path.abspath(args.picture or os.path.join(
            ROOT, "build", "demo", "%s-%s.png" % (name.lower(), args.machine)))
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        report, shot, other, files = headless(driver, machine, folder, args.keeper)
        status = report["runs"][1]["status"] & 0xFF
        bright = bright_backgrounds(report, shot)
        case = Keeper("demo", machine, on=(driver.NAME,)) if args.keeper else \
            demo_case(machine, driver)
        limits = [limit for limit in driver.LIMITS if limit.on_screen and limit.applies(case)]
        # Where the emulator's own mode set keeps bright backgrounds, the keeper's demo cannot
        # show its switch after the mode set; the caption says so.
        caption = keeper_caption(files, status, bright, bool(limits)) if args.keeper else None
        blinks = save_picture(shot, other, picture, status != pc.EXIT_NO_ADAPTER and not bright,
                              caption)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    if args.keeper:
        print("BRIGHTKP first, then a mode set, then the sample lines from a build with no "
              "switch of their own, on %s, adapter %s (machine=%s); the DOS screen afterwards:" % (
                  emulator, args.machine, machine))
    else:
        print("BRIGHTBG on %s, adapter %s (machine=%s); the DOS screen afterwards:" % (
            emulator, args.machine, machine))
    for line in render(report, bright):
        print(line)
    if status == pc.EXIT_NO_ADAPTER and not args.keeper:
        print("  what that means: gdriver = %d is BRIGHTBG's code for %s, so it switched nothing "
              "and wrote no sample line" % (pc.ADAPTER_NONE, WORDS["codes"]["ADAPTER_NONE"]))
    print("screenshot: %s" % picture)
    if blinks:
        print("  two frames side by side: the lines that blink are shown on the left and hidden "
              "on the right, as the blink turns them on and off")
    if status == pc.EXIT_NO_ADAPTER:
        print("attribute bit 7: no sample line written")
    else:
        print("attribute bit 7: %s" % ("bright backgrounds" if bright else "blinking"))
    if args.keeper:
        for line in keeper_outcome(files):
            print(line)
        print("what the keeper did (the picture's caption): %s" % caption)
    else:
        print("adapter: %s" % adapter_found(report, machine))
    for limit in limits:
        print("what %s cannot show here: %s" % (emulator, limit.text))
        if args.keeper and driver is dosboxx:
            print("  that step did not run in this demo: it makes no request for blinking, so "
                  "the mode set found bright backgrounds already; make test runs it (the "
                  "keeper_%s case)" % machine)
    print(("the sample lines' program: exit status %d" if args.keeper else "exit status: %d") %
          status)
    return 0


if __name__ == "__main__":
    sys.exit(main())
