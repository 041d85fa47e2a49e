#!/usr/bin/env python3
"""Runs the headless demo and checks what a user sees: a screenshot is written, and the
terminal render shows the six sample lines in their colours, bright backgrounds included."""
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
sys.path.insert(0, os.path.join(ROOT, "tests"))
import checklist  # noqa: E402
import pc  # noqa: E402  (the PC palette and the sample attributes)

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


def run_demo(machine, picture, *more):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run([sys.executable, DEMO, "--machine", machine, "--picture", picture]
                          + list(more), env=env, capture_output=True, text=True, timeout=120)


def main():
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        picture = os.path.join(tmp, "vga.png")
        run = run_demo("vgaonly", picture)
        found = [] if run.returncode == 0 else ["demo failed: " + run.stderr.strip()[-300:]]
        if not os.path.exists(picture) or open(picture, "rb").read(8) != PNG_SIGNATURE:
            found.append("no PNG screenshot at " + picture)
        if "screenshot: " + picture not in run.stdout:
            found.append("the screenshot's path is not printed")
        found += line_problems(run.stdout)
        for want in ("exit status: 0", "adapter: VGA (code 9)"):
            if want not in run.stdout:
                found.append("'%s' not printed" % want)
        results.append(("vgaonly: screenshot, six lines in their colours, status, adapter", found))

        # The keeper: installed, a mode set, then lines written with no switch of their own.
        run = run_demo("vgaonly", os.path.join(tmp, "keeper.png"), "--keeper")
        found = [] if run.returncode == 0 else ["demo failed: " + run.stderr.strip()[-300:]]
        found += line_problems(run.stdout)
        if "switched by: BRIGHTKP, after the mode set" not in run.stdout:
            found.append("the keeper's switch is not reported")
        results.append(("vgaonly --keeper: the six lines bright after the keeper's mode set", found))

        # Hercules cannot switch: its last three lines blink, and the check must see that.
        run = run_demo("hercules", os.path.join(tmp, "hercules.png"))
        caught = line_problems(run.stdout)
        found = [] if caught and "Warning:" in run.stdout else ["a blinking screen passed"]
        results.append(("hercules: the colour check catches lines that blink", found))
    return checklist.report("demo", results)


if __name__ == "__main__":
    sys.exit(main())
