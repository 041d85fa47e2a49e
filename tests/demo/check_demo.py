#!/usr/bin/env python3
"""Runs the headless demo and checks what a user sees: a screenshot is written (where lines
blink, two frames side by side, the blink's two phases), the terminal render shows the six
sample lines in their colours, bright backgrounds included, on the emulator that shows the
adapter right (the EGA on DOSBox-X), what BRIGHTBG found is said in plain words (its adapter
code's meaning, the page's words for an adapter it does not switch), a limit of the emulator is
said on screen, the keeper's demo tells BRIGHTKP's outcome (installed, or refused with its status
and its message, said once) apart from the sample program's and draws it in a caption under the
picture, every adapter the try-it page offers is a demo name, names are taken in any case, and an
unknown MACHINE= is named as the user typed it, with the known names."""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO = os.path.join(ROOT, "tools", "demo.py")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SGR = re.compile(r"\x1b\[([0-9;]*)m")
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "rig"))
import checklist  # noqa: E402, after the sys.path set-up above
import json  # noqa: E402
import keeper  # noqa: E402  (the keeper's messages and exit statuses, from its source)
import pc  # noqa: E402  (the PC palette and the sample attributes)
import pictures  # noqa: E402  (PPM reading)
import shared  # noqa: E402  (the adapter codes, as compiled)

# The plain words the demo shares with the try-it page.
with open(os.path.join(ROOT, "web", "words.json")) as _f:
    WORDS = json.load(_f)

# The sample lines' texts, in the order of their attributes, whose colours the texts name.
TEXTS = [
    "Text should be bright white on normal green background",
    "Text should be yellow on normal blue background",
    "Text should be bright green on normal red background",
    "Text should be magenta on bright green background",
    "Text should be yellow on bright blue background",
    "Text should be yellow on bright red background",
]
# text, foreground, background: bit 7 as background intensity
LINES = [(text, pc.PALETTE[attr & 0x0F], pc.PALETTE[attr >> 4])
         for text, attr in zip(TEXTS, pc.SAMPLE_ATTRS)]


def colours_of(line, text):
    """The foreground, background and blink in force where `text` starts in an ANSI line."""
    fg = bg = None
    blink = False
    pos = 0
    plain = ""
    for m in SGR.finditer(line):
        plain += line[pos:m.start()]
        if text in plain:
            break
        pos = m.end()
        codes = [int(c) for c in m.group(1).split(";") if c]
        blink = 5 in codes
        for i in range(len(codes) - 4):
            if codes[i + 1] == 2 and codes[i] in (38, 48):
                rgb = tuple(codes[i + 2:i + 5])
                if codes[i] == 38:
                    fg = rgb
                else:
                    bg = rgb
    return fg, bg, blink


def line_problems(output):
    found = []
    rows = output.splitlines()
    for text, fg, bg in LINES:
        hits = [r for r in rows if text in SGR.sub("", r)]
        if not hits:
            found.append("no line '%s'" % text)
            continue
        got = colours_of(hits[0], text)
        if got != (fg, bg, False):
            found.append("'%s' in %s, wanted %s" % (text, got, (fg, bg, False)))
    return found


def run_demo(machine, picture=None, *more):
    """The demo as make demo MACHINE=NAME runs it: NAME in the environment and as --machine."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["MACHINE"] = machine
    return subprocess.run([sys.executable, DEMO, "--machine", machine] +
                          (["--picture", picture] if picture else []) + list(more),
                          env=env, capture_output=True, text=True, timeout=120)


def said(name):
    """A keeper message as the demo prints it: one line, without its line end."""
    return keeper.message(name).decode("ascii").strip()


def code(name):
    return shared.number("run/main.cpp", name, signed=True)


STATUS = keeper.statuses()
STEADY, BLINKS, NO_LINES = "six lines in their colours", "both blink phases", "no sample line"
# A run per row: the adapter as the user types it (in any case), the demo's further arguments,
# what the screen shows, and what the output must hold. A steady row must show the six lines in
# their colours; where the last three blink (Hercules cannot switch), the colour check must see
# that, and the picture holds both blink phases.
CASES = [
    ("VGA", (), STEADY, ["exit status: 0", "attribute bit 7: bright backgrounds",
                         "adapter: VGA (adapter code %d, BRIGHTBG's code for %s)" % (
                             code("ADAPTER_VGA"), WORDS["codes"]["ADAPTER_VGA"])]),
    # DOSBox 0.74's EGA ignores the BIOS's switch: the demo runs the EGA on DOSBox-X.
    ("ega", (), STEADY, ["exit status: 0", "adapter: EGA (adapter code %d" % code("ADAPTER_EGA"),
                         "BRIGHTBG on DOSBox-X", "attribute bit 7: bright backgrounds"]),
    # An EGA that BRIGHTBG only warns on: said in the words the page uses.
    ("ega200", (), BLINKS, ["exit status: 0", "attribute bit 7: blinking",
                            "adapter: %s (machine=ega200)" % WORDS["not_switched"].lower()]),
    # No adapter: BRIGHTBG's own message on the screen, and under it what its code means.
    ("mda", (), NO_LINES, ["exit status: %d" % pc.EXIT_NO_ADAPTER, pc.NO_ADAPTER.decode().strip(),
                           "what that means: gdriver = %d is BRIGHTBG's code for %s" % (
                               code("ADAPTER_NONE"), WORDS["codes"]["ADAPTER_NONE"])]),
    # A PCjr's mode set already turns blinking off: the screen cannot prove the switch, and
    # the demo says so.
    ("pcjr", (), STEADY, ["exit status: 0", "what DOSBox 0.74 cannot show here: machine=pcjr"]),
    ("hercules", (), BLINKS, ["exit status: 0", "Warning:", "attribute bit 7: blinking"]),
    # The keeper: installed, a mode set, then lines written with no switch of their own; the
    # picture's caption says what the keeper did.
    ("vga", ("--keeper",), STEADY, [
        "BRIGHTKP's message: %s" % said("INSTALLED"),
        "BRIGHTKP's outcome: installed and resident, exit status %d" % STATUS["EXIT_INSTALLED"],
        "what the keeper did (the picture's caption): BRIGHTKP installed; the mode set brought "
        "blinking back and BRIGHTKP switched again", "attribute bit 7: bright backgrounds",
        "the sample lines' program: exit status 0"]),
    # Refused, with its own message once and its status, apart from the sample program's.
    ("hercules", ("--keeper",), BLINKS, [
        "BRIGHTKP's message: %s" % said("NOT_SWITCHED"),
        "BRIGHTKP's outcome: not installed, exit status %d" % STATUS["EXIT_NOT_SWITCHED"],
        "what the keeper did (the picture's caption): BRIGHTKP not installed (exit status %d)" %
        STATUS["EXIT_NOT_SWITCHED"], "attribute bit 7: blinking",
        "the sample lines' program: exit status 0"]),
    # On DOSBox-X, whose mode set keeps the blink state: the demo says so, and that the step
    # which would prove the hook did not run.
    ("ega", ("--keeper",), STEADY, [
        "BRIGHTKP's outcome: installed and resident", "attribute bit 7: bright backgrounds",
        "the picture does not show the keeper's switch after it",
        "what DOSBox-X cannot show here: DOSBox-X's mode set on an EGA or VGA keeps",
        "that step did not run in this demo"]),
]
PREFIX = re.compile(r"BRIGHT(BG|KP):.*BRIGHT(BG|KP):")  # a program's name said twice in a line
TWO_FRAMES = "two frames side by side"
# A text screen's picture is under twice as wide as high; two frames side by side, over three.
TWO_FRAMES_ASPECT = 3
PAGE = os.path.join(ROOT, "web", "brightbg-web.js")
PAGE_ADAPTER = re.compile(r'^\s*id: "([a-z0-9]+)"', re.M)
UNKNOWN = "vgaonly"  # the demo's old name for the VGA, no longer an adapter name


def png_size(path):
    """(width, height) from a PNG's header chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def caption_band(picture, tmp):
    """Whether a band of one colour, not black, with text in it, runs under the picture."""
    ppm = os.path.join(tmp, "caption.ppm")
    subprocess.run(["convert", picture, ppm], check=True)
    width, height, pixels = pictures.read_ppm(ppm)
    row_bytes = width * 3
    bottom = pixels[(height - 1) * row_bytes:]
    colour = bottom[:3]
    if colour == b"\0\0\0" or bottom != colour * width:
        return False
    band = pixels[(height - CAPTION_ROWS) * row_bytes:]
    return any(band[i:i + 3] != colour for i in range(0, len(band), 3))


CAPTION_ROWS = 20  # rows of the caption band, at least, that hold its text


def case_problems(machine, more, shows, wanted, tmp):
    picture = os.path.join(tmp, machine + "".join(more) + ".png")
    run = run_demo(machine, picture, *more)
    found = [] if run.returncode == 0 else ["demo failed: " + run.stderr.strip()[-300:]]
    two = shows == BLINKS
    if not os.path.exists(picture) or open(picture, "rb").read(8) != PNG_SIGNATURE:
        found.append("no PNG screenshot at " + picture)
    else:
        width, height = png_size(picture)
        if (width > TWO_FRAMES_ASPECT * height) != two:
            found.append("a %dx%d picture of a screen with %s" % (width, height, shows))
        if "--keeper" in more and not caption_band(picture, tmp):
            found.append("the keeper's picture has no caption under it")
    if (TWO_FRAMES in run.stdout) != two:
        found.append("'%s' %sprinted" % (TWO_FRAMES, "not " if two else ""))
    if "screenshot: " + picture not in run.stdout:
        found.append("the screenshot's path is not printed")
    colours = line_problems(run.stdout)
    if shows == STEADY:
        found += colours
    elif shows == BLINKS and not colours:
        found.append("a blinking screen passed the colour check")
    found += ["'%s' not printed" % want for want in wanted if want not in run.stdout]
    found += ["a name said twice: %s" % SGR.sub("", line) for line in run.stdout.splitlines()
              if PREFIX.search(line)]
    return found


def names_problems():
    """An unknown name: one line that names the MACHINE= the user typed and lists the known
    ones, no traceback; the page's adapters must all be among them."""
    run = run_demo(UNKNOWN)
    said = (run.stdout + run.stderr).strip()
    found = [] if run.returncode == 2 else ["exit status %d, not 2" % run.returncode]
    if "Traceback" in said or len(said.splitlines()) != 1:
        found.append("not one line: " + said[-300:])
    if "MACHINE=" + UNKNOWN not in said or "--machine" in said:
        found.append("the line does not name MACHINE=%s as the user gave it: %s" % (
            UNKNOWN, said[-300:]))
    known = said.partition("the known ones: ")[2].split(", ")
    with open(PAGE) as f:
        offered = PAGE_ADAPTER.findall(f.read())
    if not offered:
        found.append("no adapters found in " + os.path.relpath(PAGE, ROOT))
    found += ["the page offers %s, which the demo does not know" % name
              for name in offered if name not in known]
    return found


def main():
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        for machine, more, shows, wanted in CASES:
            results.append(("%s: screenshot, %s, what it says" % (
                " ".join((machine,) + more), shows),
                case_problems(machine, more, shows, wanted, tmp)))
    results.append(("an unknown adapter lists the known ones; the page's are among them",
                    names_problems()))
    return checklist.report("demo", results)


if __name__ == "__main__":
    sys.exit(main())
