#!/usr/bin/env python3
"""Runs BRIGHTBG.COM under HARNESS.COM in DOSBox for every case of the table, compares each
result with the simulated PC's, checks the colours in screenshots, and prints one line a case."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, "build")
PROGRAM = os.path.join(BUILD, "BRIGHTBG.COM")
HARNESS = os.path.join(BUILD, "HARNESS.COM")
PROGRAM_MAP = os.path.join(BUILD, "BRIGHTBG.map")  # where the program's memory need is
MODEL = os.path.join(BUILD, "host", "tests", "e2e", "e2e_model")
KEEP = os.path.join(BUILD, "e2e")  # reports and screenshots of failed cases
KEEP_ALL = False  # --keep-all: of passing cases too

RUN_TIME_LIMIT = 20.0  # seconds for one DOSBox run, start to report
PICTURE_SETTLE = 0.4  # seconds for DOSBox to draw a frame after the report appeared
XVFB_DISPLAYS = range(70, 90)  # X display numbers this suite may use
VGA_INT10_LIMIT = 20  # int 10h calls one run may make on a VGA

VIDEO_PALETTE_FUNCTION = 0x10  # int 10h AH of the program's own video BIOS call
BLINK_SERVICE = (0x1003, 0x0000)  # AX=1003h BL=0: attribute bit 7 is background intensity
AC_BLINK_ENABLE = 0x08  # VGA attribute controller mode register bit 3: bit 7 blinks
CGA_MODE_BLINK = 0x20  # CGA mode control bit 5, also in the BIOS copy at 0040:0065h
SPACE = 0x20
SAMPLE_COLUMN = 4  # the blank after "Text" in every sample line: a cell of pure background

# The 16 colours of the PC text palette, by colour number.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
COLOUR_NAMES = [
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey",
    "bright blue", "bright green", "bright cyan", "bright red", "bright magenta", "yellow",
    "bright white",
]
# Attributes of the six sample lines, in order: the first three dark, the last three bright.
SAMPLE_ATTRS = [0x2F, 0x1E, 0x4A, 0xA5, 0x9E, 0xCE]

# DOSBox machine -> the simulated adapter that stands for it.
MACHINE_ADAPTER = {
    "vgaonly": "vga", "svga_s3": "vga", "ega": "ega", "cga": "cga", "tandy": "cga",
    "pcjr": "cga", "hercules": "hercules",
}


# What the harness finds before it changes anything.
DCC_SUPPORTED = 0x1A  # int 10h AX=1A00h returns AL=1Ah where the display combination is known
DCC_VGA_COLOUR = 0x08  # ... and BL=08h for a VGA on a colour display
EGA_INFO_REQUEST = 0x10  # int 10h AH=12h BL=10h: BL comes back changed from an EGA-class BIOS
VBE_SUPPORTED = 0x004F  # int 10h AX=4F00h returns AX=004Fh where VESA BIOS extensions exist
MODEL_AT = 0xFC  # ROM model byte at F000:FFFEh
MODEL_TANDY = 0xFF
MODEL_PCJR = 0xFD
MODE_COLOUR_TEXT80 = 3  # BIOS video modes
MODE_MONO_TEXT = 7


def is_vga(m):
    return m["dcc_al"] == DCC_SUPPORTED and m["dcc_bl"] == DCC_VGA_COLOUR


def has_ega_bios(m):
    return m["ega_bl"] != EGA_INFO_REQUEST


# Proof that DOSBox runs the machine asked for: an unknown name silently becomes svga_s3.
MACHINE_SIGNATURE = {
    "vgaonly": lambda m: is_vga(m) and m["vesa"] != VBE_SUPPORTED,
    "svga_s3": lambda m: is_vga(m) and m["vesa"] == VBE_SUPPORTED,
    "ega": lambda m: not is_vga(m) and has_ega_bios(m) and m["start_mode"] == MODE_COLOUR_TEXT80,
    "cga": lambda m: (not has_ega_bios(m) and m["model"] == MODEL_AT
                      and m["start_mode"] == MODE_COLOUR_TEXT80),
    "tandy": lambda m: not has_ega_bios(m) and m["model"] == MODEL_TANDY,
    "pcjr": lambda m: not has_ega_bios(m) and m["model"] == MODEL_PCJR,
    "hercules": lambda m: not has_ega_bios(m) and m["start_mode"] == MODE_MONO_TEXT,
}

LIMIT_EGA_BLINK = ("DOSBox 0.74 ignores int 10h AX=1003h on machine=ega (its handler reads a port "
                   "the EGA lacks; the real EGA BIOS has the function): the switch is proven by "
                   "the call log, not by pixels, and 0040:0065h keeps its blink bit, so it is "
                   "not compared")
LIMIT_EGA_AC = "the EGA attribute controller is write-only: its mode register is not compared"
LIMIT_CGA_40_COLUMNS = ("DOSBox's CGA keeps drawing 40 columns whatever bit 0 of 3D8h says, so "
                        "the picture cannot tell 08h from 09h at the port: 0040:0065h = 08h and "
                        "the bright backgrounds are what the emulator proves here")
LIMIT_PCJR_PORT = ("machine=pcjr has no 3D8h register: its mode set already turns blinking off "
                   "(0040:0065h reads 09h, and the screen shows bright backgrounds with or "
                   "without the port write), so neither proves the switch there")


# DOSBox 0.74 starts a .COM with SP=FFFEh whatever its block: before the program runs, the loader
# stores a zero word there and the far return address below it, outside a block under 64 KB.
LOADER_STACK = range(0xFFFA, 0x10000)
LIMIT_LOADER_STACK = ("DOSBox 0.74's loader writes 6 bytes at PSP:FFFAh-FFFFh, the stack it gives "
                      "a .COM whatever its block: those bytes of the guard above are not "
                      "the program's, and are not counted")


@dataclass
class Case:
    name: str
    machine: str
    code: int  # adapter code the detection must report, shown by how the run switches
    mode: int = 3
    rows: int = 25
    row: int = 0
    col: int = 0
    out: str = "con"  # standard output: con, file or nul
    runs: int = 1
    picture: bool = False  # screenshot: lines 1-3 on dark, 4-6 on bright backgrounds
    control: bool = False  # the harness swallows the switch: the picture check must fail
    arguments: bool = False  # the program gets a command tail, which must change nothing
    memory: str = ""  # "fits": a block just big enough; "short": one paragraph less
    limits: list = field(default_factory=list)  # known emulator limits, and what they waive

    @property
    def switch(self):
        """"bios": int 10h AX=1003h BL=0; "port": CGA register 3D8h; "warn": the warning only."""
        return SWITCH_BY_CODE.get(self.code, "warn")


# How the program switches for each adapter code it acts on.
SWITCH_BY_CODE = {1: "port", 3: "bios", 9: "bios"}


# The one case table.
CASES = [
    Case("vga", "vgaonly", 9, picture=True),
    Case("svga_s3", "svga_s3", 9),
    Case("ega", "ega", 3, limits=[LIMIT_EGA_BLINK, LIMIT_EGA_AC]),
    Case("ega_43_rows_scroll", "ega", 3, rows=43, row=40,
         limits=[LIMIT_EGA_BLINK, LIMIT_EGA_AC]),
    Case("cga", "cga", 1, picture=True),
    Case("cga_40_columns", "cga", 1, mode=1, picture=True, limits=[LIMIT_CGA_40_COLUMNS]),
    Case("tandy", "tandy", 1, picture=True),
    Case("pcjr", "pcjr", 1, limits=[LIMIT_PCJR_PORT]),
    Case("hercules", "hercules", 7, mode=7),
    Case("vga_mode_7", "vgaonly", 5, mode=7),
    Case("ega_mode_7", "ega", 5, mode=7),
    Case("vga_40_columns", "vgaonly", 9, mode=1),
    Case("vga_50_rows_scroll", "vgaonly", 9, rows=50, row=46),
    Case("vga_last_rows_scroll", "vgaonly", 9, row=22),
    Case("vga_54_columns_left", "vgaonly", 9, row=4, col=80 - 54),
    Case("vga_fewer_columns_left", "vgaonly", 9, row=4, col=30),
    Case("vga_cursor_right_of_window", "vgaonly", 9, row=4, col=90),
    Case("vga_stdout_file", "vgaonly", 9, out="file"),
    Case("hercules_stdout_file", "hercules", 7, mode=7, out="file"),
    Case("vga_mode_7_stdout_nul", "vgaonly", 5, mode=7, out="nul"),
    Case("vga_twice", "vgaonly", 9, runs=2),
    Case("vga_with_arguments", "vgaonly", 9, arguments=True),
    Case("cga_twice", "cga", 1, runs=2),
    Case("control_vga_no_switch", "vgaonly", 9, picture=True, control=True),
    Case("vga_small_block_fits", "vgaonly", 9, memory="fits", limits=[LIMIT_LOADER_STACK]),
    Case("vga_small_block_refused", "vgaonly", 9, out="file", memory="short",
         limits=[LIMIT_LOADER_STACK]),
]
# Adapters no DOSBox machine is: their cases stay with the host model's tests.
NOT_EMULATED = [
    "code -2, a plain monochrome adapter: DOSBox has no such machine",
    "code 2, an MCGA: DOSBox has no such machine",
]

DOSBOX_CONF = """[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine={machine}
memsize=4
[render]
frameskip=0
aspect=false
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
mount c "{folder}"
c:
{command}
exit
"""

REDIRECT = {"con": "", "file": " > OUT.TXT", "nul": " > NUL"}


def harness_command(case, hold, blank=False):
    """The autoexec line that runs the case under the harness (see harness.cpp for the order);
    with hold the harness keeps the screen for a picture after its report."""
    return "HARNESS.COM %d %d %d %d %d %d %d %d %d %d%s" % (
        case.mode, case.rows, case.row, case.col, case.runs, int(case.control), int(hold),
        int(blank), int(case.arguments), block_paragraphs(case), REDIRECT[case.out])


# Small memory blocks: the program's need is __memory_end in its link map (the image, the bss and
# the least stack it starts with), and its block counts the 100h bytes of the PSP from offset 0.
PARAGRAPH = 16
PROGRAM_NAME = "BRIGHTBG"  # as DOS writes it into the memory control block of the program's block
NOT_ENOUGH_MEMORY = b"BRIGHTBG:  Not enough memory\r\n"
STATUS_NO_MEMORY = 0x0002  # int 21h AH=4Dh: normal termination, exit status 2
def memory_need():
    with open(PROGRAM_MAP) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and fields[1] == "__memory_end":
                return int(fields[0], 16)
    raise RuntimeError("no __memory_end in %s" % PROGRAM_MAP)


def block_paragraphs(case):
    if not case.memory:
        return 0
    fits = -(-memory_need() // PARAGRAPH)
    return fits if case.memory == "fits" else fits - 1


def prefill_cell(i):
    """The harness's start pattern in cell i (harness.cpp)."""
    return (1 + i % 0x7F) << 8 | (ord("!") + i % 94)


def memory_check(case, emu, stdout_bytes):
    """The guard memory and headers around the program's block, and for a refused run, what the
    refusal must show."""
    m = emu.get("memory")
    if m is None:
        return ["no memory report: the harness could not set up a block of %d paragraphs" %
                block_paragraphs(case)]
    fails = []
    if m["name"] != PROGRAM_NAME:
        fails.append("the harness's block of %d paragraphs names %r, not the program: DOS ran "
                     "it elsewhere" % (m["paragraphs"], m["name"]))
    if m["below"]:
        fails.append("%d bytes of the guard below the block changed" % m["below"])
    above = m["above"]
    if above and m["first"] in LOADER_STACK and m["last"] in LOADER_STACK:
        above = max(0, above - len(LOADER_STACK))
    if above:
        fails.append("%d bytes of the guard above the block changed, PSP:%04Xh-%04Xh" % (
            m["above"], m["first"], m["last"]))
    if m["headers"]:
        fails.append("%d bytes of the memory control blocks around the block changed" %
                     m["headers"])
    if not m["arena"]:
        fails.append("DOS's chain of memory control blocks is broken")
    if case.memory == "short":
        run = emu["runs"].get(1)
        if run is None or run["status"] != STATUS_NO_MEMORY:
            fails.append("exit status %s, not %04Xh" % (
                "none" if run is None else "%04Xh" % run["status"], STATUS_NO_MEMORY))
        if run is not None and run["calls"]:
            fails.append("%d int 10h calls in a refused run" % run["calls"])
        if stdout_bytes != NOT_ENOUGH_MEMORY:
            fails.append("standard output %r, not %r" % (stdout_bytes, NOT_ENOUGH_MEMORY))
        cols = emu.get("cols", 0)
        changed = [(row, col) for row, cells in sorted(emu["screen"].items())
                   for col, cell in enumerate(cells) if cell != prefill_cell(row * cols + col)]
        if changed:
            fails.append("a refused run changed the screen, first at row %d col %d" % changed[0])
    return fails


# Reports: the harness's REPORT.TXT and the model's output share one line format.

def parse_report(text):
    r = {"runs": {}, "calls": {}, "ports": {}, "screen": {}, "machine": None}
    for line in text.splitlines():
        f = line.split()
        if not f:
            continue
        key = f[0]
        if key == "machine":
            v = dict(zip(f[1::2], f[2::2]))
            r["machine"] = {"model": int(v["model"], 16), "dcc_al": int(f[4], 16) & 0xFF,
                            "dcc_bl": int(f[5], 16) & 0xFF, "ega_bl": int(f[7], 16) & 0xFF,
                            "vesa": int(f[9], 16), "start_mode": int(f[11], 16),
                            "line": line.strip()}
        elif key == "run":
            v = dict(zip(f[2::2], f[3::2]))
            r["runs"][int(f[1])] = {"status": int(v["status"], 16),
                                    "calls": int(v["calls"]) if "calls" in v else None,
                                    "exec": int(v.get("exec", "0"))}
        elif key == "call":
            r["calls"].setdefault(int(f[1]), []).append((int(f[2], 16), int(f[3], 16)))
        elif key == "port":
            r["ports"].setdefault(int(f[1]), []).append((int(f[2], 16), int(f[3], 16)))
        elif key == "row":
            r["screen"][int(f[1])] = [int(x, 16) for x in f[2:]]
        elif key == "cursor":
            r["cursor"] = (int(f[1]), int(f[2]))
        elif key in ("mode", "crtmode", "acmode"):
            r[key] = int(f[1], 16)
        elif key in ("cols", "rows", "blink"):
            r[key] = int(f[1])
        elif key == "stdout":
            r["stdout"] = bytes(int(x, 16) for x in f[1:])
        elif key == "memory":
            v = dict(zip(f[1::2], f[2::2]))
            r["memory"] = {k: int(v[k], 16) for k in ("block", "first", "last")}
            r["memory"]["name"] = v["name"]
            r["memory"].update({k: int(v[k]) for k in ("paragraphs", "below", "above",
                                                       "headers", "arena", "stack")})
    return r


def palette_calls(calls):
    return [c for c in calls if c[0] >> 8 == VIDEO_PALETTE_FUNCTION]


def cell_text(cell):
    ch = cell & 0xFF
    shown = chr(ch) if 0x20 <= ch < 0x7F else "."
    return "'%s' %02Xh attr %02Xh" % (shown, ch, cell >> 8)


def screen_diff(emu, model, limit=12):
    out = []
    for row in sorted(set(emu["screen"]) | set(model["screen"])):
        e = emu["screen"].get(row, [])
        m = model["screen"].get(row, [])
        for col in range(max(len(e), len(m))):
            ec = e[col] if col < len(e) else None
            mc = m[col] if col < len(m) else None
            if ec != mc:
                out.append("row %d col %d: emulator %s, model %s" % (
                    row, col, cell_text(ec) if ec is not None else "none",
                    cell_text(mc) if mc is not None else "none"))
    more = len(out) - limit
    return out[:limit] + (["... and %d more cells" % more] if more > 0 else [])


def differential(case, emu, model, stdout_bytes):
    """Where the emulator's report and the model's result differ, as readable lines."""
    fails = []
    for run in range(1, case.runs + 1):
        e = emu["runs"].get(run)
        m = model["runs"].get(run)
        if e is None:
            fails.append("run %d: no result from the emulator" % run)
            continue
        if e["status"] != m["status"]:
            fails.append("run %d: exit status %04Xh, model %04Xh" % (run, e["status"], m["status"]))
        ec = palette_calls(emu["calls"].get(run, []))
        mc = palette_calls(model["calls"].get(run, []))
        if ec != mc:
            fails.append("run %d: video BIOS AH=10h calls %s, model %s" % (
                run, fmt_calls(ec), fmt_calls(mc)))
    for key, what, shown in (("mode", "video mode", "%02Xh"), ("cols", "columns", "%d"),
                             ("rows", "rows", "%d"), ("cursor", "cursor row, column", "%s"),
                             ("crtmode", "0040:0065h", "%02Xh")):
        if key == "crtmode" and LIMIT_EGA_BLINK in case.limits:
            continue
        if emu.get(key) != model.get(key):
            fails.append(("%s " + shown + ", model " + shown) % (
                what, emu.get(key), model.get(key)))
    if is_vga(emu["machine"]) and emu.get("acmode") is not None:
        blink = 1 if emu["acmode"] & AC_BLINK_ENABLE else 0
        if blink != model["blink"]:
            fails.append("attribute mode register %02Xh (blink %d), model blink %d" % (
                emu["acmode"], blink, model["blink"]))
    if case.out == "file" and stdout_bytes != model["stdout"]:
        fails.append("standard output file %r, model %r" % (stdout_bytes, model["stdout"]))
    fails += screen_diff(emu, model)
    return fails


def fmt_calls(calls):
    return "[" + ", ".join("AX=%04X BX=%04X" % c for c in calls) + "]"


def expectations(case, emu, model, stdout_bytes):
    """What the case's adapter demands of the run, checked on the emulator's report."""
    fails = []
    for run in range(1, case.runs + 1):
        if run not in emu["runs"]:
            continue
        r = emu["runs"][run]
        if r["exec"]:
            fails.append("run %d: DOS could not run BRIGHTBG.COM, error %d" % (run, r["exec"]))
        if r["status"] != 0:
            fails.append("run %d: exit status %04Xh, not 0" % (run, r["status"]))
        calls = palette_calls(emu["calls"].get(run, []))
        want = [BLINK_SERVICE] if case.switch == "bios" else []
        if calls != want:
            fails.append("run %d: code %d wants AH=10h calls %s, got %s" % (
                run, case.code, fmt_calls(want), fmt_calls(calls)))
        if is_vga(emu["machine"]) and r["calls"] > VGA_INT10_LIMIT:
            fails.append("run %d: %d int 10h calls, more than %d" % (
                run, r["calls"], VGA_INT10_LIMIT))
    warned = bool(model["stdout"])
    if warned != (case.switch == "warn"):
        fails.append("model %s the warning" % ("printed" if warned else "did not print"))
    if case.out == "file" and case.switch != "warn" and stdout_bytes:
        fails.append("standard output file not empty: %r" % stdout_bytes)
    if case.switch == "port" and emu["crtmode"] & CGA_MODE_BLINK:
        fails.append("0040:0065h %02Xh still has the blink bit" % emu["crtmode"])
    return fails


# Pictures.

def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def nearest_colour(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(rgb, PALETTE[i])))


def picture_check(case, emu, ppm):
    """Background colours of the six sample lines in the screenshot, as readable failures."""
    width, height, pixels = read_ppm(ppm)
    cols, rows = emu["cols"], emu["rows"]
    cell_w, cell_h = width / cols, height / rows
    fails = []
    for attr in SAMPLE_ATTRS:
        rows_with = [r for r, cells in sorted(emu["screen"].items())
                     if cells[SAMPLE_COLUMN] == (attr << 8 | SPACE)]
        if not rows_with:
            fails.append("no sample line in attribute %02Xh on the screen" % attr)
            continue
        row = rows_with[0]
        want = attr >> 4  # with bit 7 as intensity, the background is the whole high nibble
        seen = set()
        for fy in (0.25, 0.5, 0.75):
            for fx in (0.25, 0.5, 0.75):
                x = int((SAMPLE_COLUMN + fx) * cell_w)
                y = int((row + fy) * cell_h)
                i = (y * width + x) * 3
                seen.add(nearest_colour(tuple(pixels[i:i + 3])))
        if seen != {want}:
            fails.append("row %d (attribute %02Xh): background %s, wanted %s" % (
                row, attr, "/".join(COLOUR_NAMES[c] for c in sorted(seen)), COLOUR_NAMES[want]))
    return fails


class Displays:
    """Hands out X display numbers from this suite's range, one Xvfb each."""

    def __init__(self):
        self.lock = threading.Lock()
        # Numbers are not handed out twice: a client of a new server on a number just given
        # up was seen to fail now and then.
        self.used = set()

    def start(self):
        for n in XVFB_DISPLAYS:
            with self.lock:
                if n in self.used or os.path.exists("/tmp/.X%d-lock" % n):
                    continue
                self.used.add(n)
            proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            deadline = time.time() + 5
            while time.time() < deadline and proc.poll() is None:
                if x_server_answers(n):
                    return n, proc
                time.sleep(0.02)
            stop(proc)
        raise RuntimeError("no free X display in :%d-:%d" % (XVFB_DISPLAYS[0], XVFB_DISPLAYS[-1]))

    def stop(self, n, proc):
        stop(proc)


def x_server_answers(n):
    """Whether a client can open display :n. The server's socket appears before the server
    takes clients, and SDL in DOSBox gives up at once if it comes too early."""
    return subprocess.run(["xdpyinfo", "-display", ":%d" % n], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(2)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def find_window(display):
    env = dict(os.environ, DISPLAY=":%d" % display)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        f = line.split()
        if len(f) > 1 and f[1].startswith('"DOSBox'):
            return f[0]
    return None


# One case.

# DOSBox's own words when SDL could not open its X display. Under load this happens now and then
# with an X server that has just answered another client; it says nothing about the program,
# so such a run is tried again, and the retry is reported.
NO_X_DISPLAY = "Can't init SDL"
X_RETRIES = 2


def run_case(case, displays):
    retries = []
    for attempt in range(X_RETRIES + 1):
        folder = tempfile.mkdtemp(prefix="brightbg-e2e-")
        try:
            fails, emu, notes = run_in(case, folder, displays)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        if not any(NO_X_DISPLAY in f for f in fails) or attempt == X_RETRIES:
            return fails, emu, retries + notes
        retries.append("retried: DOSBox could not open its X display")


def run_in(case, folder, displays):
    shutil.copy(PROGRAM, os.path.join(folder, "BRIGHTBG.COM"))
    shutil.copy(HARNESS, os.path.join(folder, "HARNESS.COM"))
    command = harness_command(case, hold=case.picture)
    conf = os.path.join(folder, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(DOSBOX_CONF.format(machine=case.machine, folder=folder, command=command))

    model_args = [MODEL, MACHINE_ADAPTER[case.machine], str(case.mode), str(case.rows),
                  str(case.row), str(case.col), str(case.runs), case.out]
    model_run = subprocess.run(model_args, capture_output=True, text=True)
    if model_run.returncode != 0:
        return ["model failed: " + model_run.stderr.strip()], None, []
    model = parse_report(model_run.stdout)

    env = dict(os.environ, HOME=folder, SDL_AUDIODRIVER="dummy")
    display = xvfb = None
    if case.picture:
        display, xvfb = displays.start()
        env["DISPLAY"] = ":%d" % display
    else:
        env["SDL_VIDEODRIVER"] = "dummy"
    report_path = os.path.join(folder, "REPORT.TXT")
    ppm = os.path.join(folder, "shot.ppm")
    fails = []
    notes = []
    log_path = os.path.join(folder, "dosbox.log")
    log = open(log_path, "w")
    dosbox = subprocess.Popen(["dosbox", "-conf", conf, "-noconsole"], cwd=folder, env=env,
                              stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + RUN_TIME_LIMIT
        while not os.path.exists(report_path) and time.time() < deadline:
            if dosbox.poll() is not None and not os.path.exists(report_path):
                break
            time.sleep(0.02)
        if case.picture and os.path.exists(report_path):
            time.sleep(PICTURE_SETTLE)
            window = find_window(display)
            if window is None:
                fails.append("no DOSBox window on display :%d" % display)
            else:
                subprocess.run(["import", "-window", window, "-depth", "8", "ppm:" + ppm],
                               env=env, capture_output=True)
        if not case.picture:
            try:
                dosbox.wait(max(0.1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                fails.append("DOSBox did not exit within %g s" % RUN_TIME_LIMIT)
    finally:
        stop(dosbox)
        if xvfb is not None:
            displays.stop(display, xvfb)

    log.close()
    if not os.path.exists(report_path):
        with open(log_path, errors="replace") as f:
            said = [l.strip() for l in f if l.strip()]
        return fails + ["no report from the harness within %g s; DOSBox said: %s" % (
            RUN_TIME_LIMIT, said[-1] if said else "nothing")], None, notes
    with open(report_path, errors="replace") as f:
        emu_text = f.read()
    emu = parse_report(emu_text)
    out_path = os.path.join(folder, "OUT.TXT")
    stdout_bytes = open(out_path, "rb").read() if os.path.exists(out_path) else b""

    if emu["machine"] is None or not MACHINE_SIGNATURE[case.machine](emu["machine"]):
        fails.append("DOSBox did not run machine=%s: %s" % (
            case.machine, emu["machine"] and emu["machine"]["line"]))
    if case.memory:
        fails += memory_check(case, emu, stdout_bytes)
    if not case.control and case.memory != "short":
        fails += expectations(case, emu, model, stdout_bytes)
        fails += differential(case, emu, model, stdout_bytes)
    if case.picture:
        if not os.path.exists(ppm):
            fails.append("no screenshot")
        else:
            picture = picture_check(case, emu, ppm)
            if case.control and not picture:
                fails.append("the picture check passed although the switch was skipped")
            elif case.control:
                notes.append("picture check failed, as it must: " + picture[0])
            else:
                fails += picture
    if fails or KEEP_ALL:
        keep(case, folder, emu_text, model_run.stdout)
    return fails, emu, notes


def keep(case, folder, emu_text, model_text):
    where = os.path.join(KEEP, case.name)
    os.makedirs(where, exist_ok=True)
    with open(os.path.join(where, "emulator.txt"), "w") as f:
        f.write(emu_text)
    with open(os.path.join(where, "model.txt"), "w") as f:
        f.write(model_text)
    ppm = os.path.join(folder, "shot.ppm")
    if os.path.exists(ppm):
        subprocess.run(["convert", ppm, os.path.join(where, "screenshot.png")],
                       capture_output=True)


def summary(case, emu):
    parts = ["code %d" % case.code, case.machine, "mode %d" % case.mode]
    if case.rows != 25:
        parts.append("%d rows" % case.rows)
    if (case.row, case.col) != (0, 0):
        parts.append("cursor %d,%d" % (case.row, case.col))
    if case.out != "con":
        parts.append("stdout %s" % case.out)
    if case.runs > 1:
        parts.append("%d runs" % case.runs)
    if case.arguments:
        parts.append("with arguments")
    if case.memory:
        parts.append("block of %d paragraphs" % block_paragraphs(case))
        if emu and emu.get("memory"):
            parts.append("stack used %d bytes" % emu["memory"]["stack"])
    if emu and emu["runs"]:
        parts.append("int 10h calls " + "/".join(
            str(r["calls"]) for _, r in sorted(emu["runs"].items())))
    if case.picture:
        parts.append("control picture" if case.control else "picture")
    return ", ".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("names", nargs="*", help="run only these cases")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--keep-all", action="store_true",
                        help="keep reports and screenshots of passing cases too")
    parser.add_argument("--program", help="the BRIGHTBG.COM to test (default: the build's)")
    args = parser.parse_args()
    global PROGRAM, KEEP_ALL
    KEEP_ALL = args.keep_all
    PROGRAM = os.path.abspath(args.program) if args.program else PROGRAM
    cases = [c for c in CASES if not args.names or c.name in args.names]
    for path in (PROGRAM, HARNESS, MODEL):
        if not os.path.exists(path):
            print("missing %s: run make first" % path)
            return 2
    shutil.rmtree(KEEP, ignore_errors=True)
    displays = Displays()
    start = time.time()
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda c: (c, run_case(c, displays)), cases))
    passed = failed = 0
    for case, (fails, emu, notes) in results:
        ok = not fails
        passed += ok
        failed += not ok
        print("%-4s %-24s %s" % ("PASS" if ok else "FAIL", case.name, summary(case, emu)))
        for limit in case.limits:
            print("       known emulator limit: " + limit)
        for line in notes + fails:
            print("       " + line)
    for note in NOT_EMULATED:
        print("not emulated: " + note)
    if failed:
        print("failed cases kept in %s" % KEEP)
    print("emulator suite took %.1f s" % (time.time() - start))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
