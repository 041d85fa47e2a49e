#!/usr/bin/env python3
"""Checks that the README and the manuals tell the truth about the current build: every picture
in docs/ is one that make screenshots makes (the demo's pictures made again and compared, but
the cell of the blinking cursor; the page picture's recorded sizes against the page as built
now), and every figure they state (size limits, memory needs, the keeper's resident size, the
page's sizes) is the build's."""
import importlib.machinery
import math
import os
import re
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "rig"))
import checklist  # noqa: E402, after the sys.path set-up above
import keeper  # noqa: E402  (the keeper's resident size from its link map)
import paths  # noqa: E402  (the programs' link maps)
import pictures  # noqa: E402  (PPM reading)
import report  # noqa: E402  (a program's memory need from its link map)
import shared  # noqa: E402  (DOS's paragraph, BRIGHTKP's version)

SCREENSHOTS = importlib.machinery.SourceFileLoader(
    "screenshots", os.path.join(ROOT, "tools", "screenshots")).load_module()
DOCS = os.path.join(ROOT, "docs")
WEB = os.path.join(ROOT, "build", "web")
WASM = os.path.join(WEB, "emulators", "wdosbox-x.wasm")
PACKAGE = os.path.join(ROOT, "build", "BRIGHTBG.ZIP")
KILOBYTE = 1024
MEGABYTE = 1000 * 1000  # the page's sizes, as a web host counts them
PARAGRAPH = shared.PARAGRAPH_BYTES
TEXT_COLUMNS, TEXT_ROWS = 80, 25  # the demo's text screen
TWO_FRAMES_ASPECT = 3  # a picture wider than this times its height holds two frames


def makefile_value(name):
    with open(os.path.join(ROOT, "Makefile")) as f:
        return int(re.search(r"^%s := (\d+)$" % name, f.read(), re.M).group(1))


def kilobytes(size):
    return math.ceil(size / KILOBYTE)


def megabytes(size):
    return "%.1f" % (size / MEGABYTE)


def number(text):
    return int(text.replace(",", ""))


def page_sizes():
    """(all the page's files, the wasm, the wasm's gzip copy) in bytes; the .gz copies are what
    a server may send instead, not more of the page."""
    files = [os.path.join(d, n) for d, _, names in os.walk(WEB) for n in names]
    return (sum(os.path.getsize(f) for f in files if not f.endswith(".gz")),
            os.path.getsize(WASM), os.path.getsize(WASM + ".gz"))


def soak_loads():
    with open(os.path.join(ROOT, "tests", "web", "soak")) as f:
        return int(re.search(r"LOADS:-(\d+)", f.read()).group(1))


def figures():
    """(document, pattern, what its groups must read, from the build): each pattern must match
    the document, with its whitespace and backticks taken out, at least once."""
    need = report.memory_need(paths.PROGRAM_MAP)
    keeper_map = paths.KEEPER_MAPS["BRIGHTKP.COM"]
    keeper_need = report.memory_need(keeper_map)
    resident = keeper.resident_paragraphs(keeper_map)
    total, wasm, packed = page_sizes()
    # BRIGHTKP's version as /? prints it: the high byte, a point, the low one's two digits.
    keeper_version = "%d.%02d" % divmod(shared.KEEPER_VERSION, 256)
    return [
        ("README.md", r"BRIGHTBG\.COM is at most ([\d,]+) bytes",
         (makefile_value("BRIGHTBG_LIMIT"),)),
        ("README.md", r"keeps at most (\d+) paragraphs resident",
         (makefile_value("BRIGHTKP_RESIDENT_LIMIT"),)),
        ("README.md", r"(\d+) KB of free memory and a colour display adapter", (kilobytes(need),)),
        ("README.md", r"a block under (\d+) KB", (kilobytes(need),)),
        ("README.md", r"(\d+) KB of free memory to start and stays resident in (\d+) paragraphs "
         r"\(([\d,]+) bytes\)", (kilobytes(keeper_need), resident, resident * PARAGRAPH)),
        ("README.md", r"The page is ([\d.]+) MB, ([\d.]+) MB of it emulators/wdosbox-x\.wasm",
         (megabytes(total), megabytes(wasm))),
        ("README.md", r"the wasm then travels as ([\d.]+) MB", (megabytes(packed),)),
        ("README.md", r"loads the page (\d+) times", (soak_loads(),)),
        ("docs/BRIGHTBG.TXT", r"(\d+) KB of free memory", (kilobytes(need),)),
        ("docs/BRIGHTKP.TXT", r"stays resident in (\d+) paragraphs \(([\d,]+) bytes, its PSP "
         r"included\)", (resident, resident * PARAGRAPH)),
        ("docs/BRIGHTKP.TXT", r"^BRIGHTKP (\d+\.\d+) - ", (keeper_version,)),
        ("docs/BRIGHTKP.TXT", r"(\w{4})h for (\d+\.\d+)\.",
         ("%04X" % shared.KEEPER_VERSION, keeper_version)),
        ("docs/BRIGHTBG.TXT", r"BRIGHTKP\.COM \(version (\d+\.\d+)\)", (keeper_version,)),
        ("docs/BRIGHTKP.TXT", r"(\d+) KB of free memory to start and ([\d,]+) bytes resident",
         (kilobytes(keeper_need), resident * PARAGRAPH)),
        ("docs/BRIGHTKP.TXT", r"It adds (\d+) bytes to it at the deepest",
         (keeper.map_symbol(keeper_map, "__keeper_caller_depth"),)),
    ]


def keeper_statuses():
    """Every exit status BRIGHTKP can end with, those it shares with BRIGHTBG among them."""
    return sorted(keeper.statuses().values())


def listed_statuses(document, start, end):
    """The numbers that open the items of a status list: in the README a sentence ("0
    installed, 1 no 80386, ..."), in the manual the lines of its EXIT STATUS section (but the
    one BRIGHTKP does not use)."""
    with open(os.path.join(ROOT, document)) as f:
        text = f.read().replace("\r\n", "\n")
    part = text[text.index(start) + len(start):]
    part = part[:part.index(end)]
    if document.endswith(".md"):
        return sorted(int(n) for n in re.findall(r"(?:^|, )(\d+) ", " ".join(part.split())))
    return sorted(int(n) for n, said in re.findall(r"^    (\d+)  +(.*)$", part, re.M)
                  if not said.startswith("Not used by BRIGHTKP"))


def unlisted_package_files():
    """The package's files that the README's description of it does not name, in DOS's
    spelling (BIN\\BRIGHTBG.COM)."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    with zipfile.ZipFile(PACKAGE) as package:
        names = [i.filename.replace("/", "\\") for i in package.infolist() if not i.is_dir()]
    return ["the README does not name %s, which the package holds" % n
            for n in names if "`%s`" % n not in text]


def figure_problems(document, pattern, wanted):
    with open(os.path.join(ROOT, document)) as f:
        text = re.sub(r"\s+", " ", f.read().replace("`", ""))
    found = re.findall(pattern, text)
    if not found:
        return ["no '%s' in %s" % (pattern, document)]
    problems = []
    for groups in found:
        groups = groups if isinstance(groups, tuple) else (groups,)
        read = tuple(g if isinstance(w, str) else number(g) for g, w in zip(groups, wanted))
        if read != tuple(wanted):
            problems.append("%s says %s where the build gives %s: say what the build gives" % (
                document, ", ".join(map(str, read)), ", ".join(map(str, wanted))))
    return problems


def pixels(png, folder):
    ppm = os.path.join(folder, os.path.basename(png) + ".ppm")
    subprocess.run(["convert", png, ppm], check=True)
    return pictures.read_ppm(ppm)


def picture_problems(committed, made, folder):
    """Where the committed picture differs from the one made now by more than the cursor: in
    each frame (two side by side where lines blink), the differing pixels must fit in one
    character cell."""
    if not os.path.exists(committed):
        return ["%s is missing; make screenshots makes it" % os.path.relpath(committed, ROOT)]
    old_w, old_h, old = pixels(committed, folder)
    new_w, new_h, new = pixels(made, folder)
    if (old_w, old_h) != (new_w, new_h):
        return ["%dx%d, but make screenshots now makes %dx%d: run make screenshots" % (
            old_w, old_h, new_w, new_h)]
    frames = 2 if new_w > TWO_FRAMES_ASPECT * new_h else 1
    frame_w = new_w // frames
    cell_w, cell_h = math.ceil(frame_w / TEXT_COLUMNS), math.ceil(new_h / TEXT_ROWS)
    boxes = {}
    for i in range(0, len(new), 3):
        if old[i:i + 3] != new[i:i + 3]:
            x, y = (i // 3) % new_w, (i // 3) // new_w
            box = boxes.setdefault(x // frame_w, [x, y, x, y])
            box[:] = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    return ["frame %d differs from what make screenshots makes now over %dx%d pixels at (%d, %d): "
            "run make screenshots" % (frame + 1, x1 - x0 + 1, y1 - y0 + 1, x0, y0)
            for frame, (x0, y0, x1, y1) in sorted(boxes.items())
            if x1 - x0 >= cell_w or y1 - y0 >= cell_h]


def main():
    # The page as make web builds it from this commit: the package holds the commit's sources.
    subprocess.run(["make", "--no-print-directory", "web"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    results = []
    for document, pattern, wanted in figures():
        results.append(("%s: '%s' reads %s" % (document, pattern, ", ".join(map(str, wanted))),
                        figure_problems(document, pattern, wanted)))
    for document, start, end in [
            ("README.md", "Its exit statuses share BRIGHTBG's numbers:", "."),
            ("docs/BRIGHTKP.TXT", "EXIT STATUS", "Messages go to standard output")]:
        listed = listed_statuses(document, start, end)
        results.append(("%s lists BRIGHTKP's exit statuses" % document,
                        [] if listed == keeper_statuses() else [
                            "it lists %s; BRIGHTKP ends with %s" % (listed, keeper_statuses())]))
    results.append(("the README names every file of the package", unlisted_package_files()))
    made_by = set(SCREENSHOTS.PICTURES) | {SCREENSHOTS.PAGE_PICTURE}
    stray = sorted(n for n in os.listdir(DOCS) if n.endswith(".png") and n not in made_by)
    results.append(("every picture in docs/ is one make screenshots makes",
                    ["docs/%s is made by no command" % n for n in stray]))
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([os.path.join(ROOT, "tools", "screenshots"), tmp, "--no-page"],
                       check=True, stdout=subprocess.DEVNULL)
        for name in SCREENSHOTS.PICTURES:
            results.append(("docs/%s is what make screenshots makes now" % name,
                            picture_problems(os.path.join(DOCS, name), os.path.join(tmp, name),
                                             tmp)))
    page = os.path.join(DOCS, SCREENSHOTS.PAGE_PICTURE)
    shown = SCREENSHOTS.text_of(page, SCREENSHOTS.SHOWN_KEY) if os.path.exists(page) else None
    now = SCREENSHOTS.shown_sizes()
    results.append(("docs/%s shows the sizes the page states now" % SCREENSHOTS.PAGE_PICTURE,
                    [] if shown == now else ["it shows %s; the page now says %s: run make "
                                             "screenshots" % (shown or "no recorded sizes", now)]))
    return checklist.report("docs", results)


if __name__ == "__main__":
    sys.exit(main())
