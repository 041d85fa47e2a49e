#!/usr/bin/env python3
"""Runs BRIGHTBG.COM, and the keeper under KEEPCHK.COM, on real BIOS code: builds a boot floppy of
the project's loader (tests/e2e/bootdisk/loader.cpp, with the little DOS of dos.cpp) with one
case's start state and files, boots it in QEMU or Bochs, and returns the report, in HARNESS.COM's
format (or KEEPCHK.COM's, with the loader's stdout and end lines), and a screenshot where asked.
The suite's drivers emulators/qemu.py and emulators/bochs.py run their cases through it.

Command line: bootdisk.py qemu|bochs [options] prints the report of one run."""

import argparse
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import keeper  # noqa: E402, after the sys.path set-up above
import paths  # noqa: E402, after the sys.path set-up above
import shared  # noqa: E402, after the sys.path set-up above
import start_state  # noqa: E402, after the sys.path set-up above
from pictures import read_ppm  # noqa: E402, after the sys.path set-up above
from emulators import xvfb  # noqa: E402, after the sys.path set-up above
from emulators import Outcome, kind_and_machine  # noqa: E402, after the sys.path set-up above
from report import ARGUMENTS_TAIL, parse_report  # noqa: E402, after the sys.path set-up above

PROGRAM = paths.PROGRAM
LOADER = os.path.join(paths.DOS_BUILD, "bootdisk.bin")

BRIGHTBG_NAME = "BRIGHTBG.COM"  # the file a harness case runs


SECTOR = shared.SECTOR_BYTES
FLOPPY_SIZE = SECTOR * shared.SECTORS_PER_TRACK * shared.HEADS * shared.CYLINDERS
FILES_MAX = shared.DISK_FILES_MAX
FILE_NAME_BYTES = shared.FILE_NAME_BYTES
FILES_BYTES_MAX = (shared.FILE_SEGMENT_END - shared.FILE_SEGMENT) * shared.PARAGRAPH_BYTES
BEGIN_KEY = "machine "  # the loader's first report line starts so
END_LINE = "end\n"  # ... and this is its last
TAIL_SIZE = shared.PSP_TAIL_BYTES  # PSP:0080h-00FFh: length, text, CR

RUN_TIME_LIMIT = 20.0  # seconds from start to a complete report, on a loaded machine
PICTURE_WAIT = 0.5  # seconds for the display to catch up before a screenshot
XVFB_DISPLAYS = range(110, 140)  # X display numbers these runs may use (Bochs), one a run


class BootdiskError(Exception):
    """The emulator gave no complete report: the message says what it did instead."""


def start_of(case):
    """The loader's start state for a row of the suite's table (cases.Harness, cases.Keeper), by
    field name."""
    return case.start()


def disk_of(job):
    """What goes on the disk for a job besides its start state (build_image's keywords): for a
    keeper row, KEEPCHK.COM with its arguments, reporting for itself, and the keeper build under
    the name it runs it by; for a harness row the program alone."""
    case = job.case
    if case.kind != "keeper":
        return {"program": job.program}
    return {"files": [(keeper.CHECKER_NAME, keeper.CHECKER), (keeper.KEEPER_NAME, job.program)],
            "tail": b" " + keeper.checker_arguments(paths.KEEPER_MAPS[case.program],
                                                    job.picture).encode("ascii"),
            "program_reports": True}


def cannot_run(name, kinds, machines, case):
    """A boot-disk driver's can_run(): why it cannot run a row, or None. The loader runs the
    program once, as it is, in all of conventional memory, with handle 1 on the console or a
    file, which the schema's loader values say (start_state.FIELDS)."""
    why = kind_and_machine(name, kinds, machines, case)
    if why:
        return why
    if case.memory:
        return "the loader gives the program all conventional memory, not a small block"
    return start_state.not_loadable(start_of(case))


def lacking(commands, files=()):
    """A boot-disk driver's missing(): the commands not on PATH and the files not there, the
    loader among them."""
    return ([c for c in commands if shutil.which(c) is None]
            + [p for p in (LOADER,) + tuple(files) if not os.path.exists(p)])


@dataclass
class Run:
    report: str  # the loader's report, complete up to its "end" line
    pictures: list  # screenshot paths (PPM), in the order taken
    seconds: float  # start of the emulator to the report
    picture_error: str = None  # why the pictures asked for were not taken


def outcome_of(job, run):
    """The suite's Outcome (emulators/__init__.py) of a run: the report, what handle 1 received
    when it was a file, and the picture."""
    outcome = Outcome("done", report=run.report, seconds=run.seconds)
    if job.case.out == "file":
        outcome.stdout = parse_report(run.report).get("stdout", b"")
    if run.pictures:
        outcome.picture = run.pictures[0]
    if run.picture_error:
        outcome.notes.append("no picture: " + run.picture_error)
    return outcome


def failed(error):
    """The Outcome of a run that gave no complete report."""
    return Outcome("time-out", str(error))


def build_image(path, start, program=PROGRAM, hold=False, loader=LOADER, tail=None,
                files=None, program_reports=False):
    """Writes the 1.44 MB boot floppy: the loader with the case's start state (by field name), the
    command tail and the list of files in its last sector, the files behind it. The files are
    [(name, path)], the program it runs first; by default the program alone, as BRIGHTBG.COM.
    With program_reports that program writes the report to its file (KEEPCHK.COM), else the
    loader reports on it. With hold the loader keeps the screen after the report instead of
    ending the emulator. The command tail is the harness's with the start's arguments, or
    `tail`."""
    with open(loader, "rb") as f:
        image = bytearray(f.read())
    if len(image) % SECTOR or len(image) < 2 * SECTOR:
        raise ValueError("%s is no loader image" % loader)
    if files is None:
        files = [(BRIGHTBG_NAME, program)]
    if len(files) > FILES_MAX:
        raise ValueError("%d files: the loader takes %d" % (len(files), FILES_MAX))
    contents = []
    for _, file_path in files:
        with open(file_path, "rb") as f:
            contents.append(f.read())
    if sum(len(c) for c in contents) > FILES_BYTES_MAX:
        raise ValueError("the files outgrow the loader's file segment")
    if tail is None:
        tail = ARGUMENTS_TAIL if start.get("arguments") else b""
    if len(tail) > TAIL_SIZE - 2:
        raise ValueError("command tail too long")
    # struct case_params in loader.cpp, with struct disk_file of tests/e2e/bootdisk/dos.hpp.
    listed = b"".join(struct.pack("<%dsH" % FILE_NAME_BYTES, name.upper().encode("ascii"),
                                  len(data)) for (name, _), data in zip(files, contents))
    params = (start_state.pack(dict(start, hold=hold))
              + (bytes([len(tail)]) + tail + b"\r").ljust(TAIL_SIZE, b"\0")
              + struct.pack("<BB", int(program_reports), len(files)) + listed)
    image[-SECTOR:] = params.ljust(SECTOR, b"\0")
    image += b"".join(contents)
    with open(path, "wb") as f:
        f.write(bytes(image).ljust(FLOPPY_SIZE, b"\0"))


def complete_report(path):
    """The report in the emulator's output file, from its first line to its end line; None
    while it is not all there. Bochs writes messages of its own around it."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    begin = text.find(BEGIN_KEY)
    end = text.find("\n" + END_LINE, begin)
    if begin < 0 or end < 0:
        return None
    return text[begin:end + 1 + len(END_LINE)]


def wait_for_report(path, proc, limit):
    """The report once its end line is there; None when the process ends or time is up."""
    deadline = time.time() + limit
    while time.time() < deadline:
        report = complete_report(path)
        if report is not None:
            return report
        if proc.poll() is not None:
            time.sleep(0.05)  # the last bytes may still be on their way to the file
            return complete_report(path)
        time.sleep(0.02)
    return None


def await_report(name, path, proc, began, log_path):
    """The complete report that the emulator `name`, started at `began`, wrote to `path`, and the
    seconds it took; BootdiskError, with the end of its log, when none came within the limit."""
    report = wait_for_report(path, proc, RUN_TIME_LIMIT)
    if report is None:
        raise BootdiskError("no complete report from %s within %g s; %s said: %s"
                            % (name, RUN_TIME_LIMIT, name, tail_of(log_path)))
    return report, time.time() - began


def let_finish(proc, began):
    """Gives an emulator that ends itself after its report the rest of its time limit."""
    proc.wait(max(0.1, began + RUN_TIME_LIMIT - time.time()))


def tail_of(path, lines=3):
    if not os.path.exists(path):
        return "nothing"
    with open(path, errors="replace") as f:
        said = [line.strip() for line in f if line.strip()]
    return " | ".join(said[-lines:]) if said else "nothing"


# QEMU: qemu-system-i386 -machine isapc, SeaBIOS with SeaVGABIOS (-vga std) or the Cirrus VGA
# BIOS (-vga cirrus). Its known limits are the LIMITS of emulators/qemu.py.
# In mode 7 its int 10h AX=1A00h still answers BL=08h, a colour VGA; AH=12h BL=10h answers
# BH=01h (a monochrome display), which is how the program sees mode 7 there.
QEMU_VGA = ("std", "cirrus")
QEMU_CPU = ("486", "pentium")
QEMU_EXIT_IOBASE = shared.QEMU_EXIT_PORT  # where the loader ends QEMU
QEMU_MEMORY_MB = 4


def qemu_command(image, vga, cpu, debugcon, monitor):
    return ["qemu-system-i386", "-machine", "isapc", "-cpu", cpu, "-m", str(QEMU_MEMORY_MB),
            "-vga", vga, "-display", "none",
            "-drive", "if=floppy,format=raw,file=" + image, "-boot", "a", "-net", "none",
            "-serial", "none", "-parallel", "none",
            "-debugcon", "file:" + debugcon,
            "-device", "isa-debug-exit,iobase=0x%x,iosize=1" % QEMU_EXIT_IOBASE,
            "-monitor", "unix:%s,server,nowait" % monitor]


def monitor_command(path, command):
    """Sends one command to QEMU's monitor and waits until the monitor prompts again."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(5)
        s.connect(path)
        said = b""
        while not said.endswith(b"(qemu) "):
            said += s.recv(4096)
        s.sendall(command.encode() + b"\n")
        said = b""
        while not said.endswith(b"(qemu) "):
            chunk = s.recv(4096)
            if not chunk:
                break
            said += chunk
    return said.decode("latin-1")


def run_qemu(start, vga="std", cpu="486", picture=False, folder=None, **disk):
    """Boots the case in QEMU from a disk of build_image's keywords `disk`. With picture, one
    720x400 screenshot of the final screen (the monitor's screendump) is in the result's
    pictures. Raises BootdiskError without a complete report within the time limit."""
    own = folder is None
    folder = folder or tempfile.mkdtemp(prefix="brightbg-qemu-")
    try:
        image = os.path.join(folder, "boot.img")
        build_image(image, start, hold=picture, **disk)
        debugcon = os.path.join(folder, "report.txt")
        monitor = os.path.join(folder, "monitor.sock")
        log_path = os.path.join(folder, "qemu.log")
        began = time.time()
        with open(log_path, "w") as log:
            proc = subprocess.Popen(qemu_command(image, vga, cpu, debugcon, monitor),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        pictures = []
        try:
            report, seconds = await_report("QEMU", debugcon, proc, began, log_path)
            if picture:
                time.sleep(PICTURE_WAIT)
                ppm = os.path.join(folder, "shot.ppm")
                monitor_command(monitor, "screendump " + ppm)
                pictures.append(ppm)
            else:
                let_finish(proc, began)
        finally:
            xvfb.stop(proc)
        if own and picture:
            pictures = keep_pictures(pictures)
        return Run(report, pictures, seconds)
    finally:
        if own:
            shutil.rmtree(folder, ignore_errors=True)


def keep_pictures(paths):
    """Moves screenshots out of a folder about to be removed."""
    kept = []
    for path in paths:
        fd, dest = tempfile.mkstemp(prefix="brightbg-shot-", suffix=".ppm")
        os.close(fd)
        shutil.move(path, dest)
        kept.append(dest)
    return kept


# Bochs: Debian's bochs 2.7 with its BIOS (bochsbios) and the LGPL VGA BIOS (vgabios), drawing
# into an X window under Xvfb (Debian builds no headless display library).
# Its known limits are the LIMITS of emulators/bochs.py. What it shows:
# - Bochs draws blinking as a VGA does: with the attribute controller's blink bit set, a cell
#   with attribute bit 7 has the dark background of bits 4-6, and its character vanishes and
#   comes back (pictures a few tenths of a second apart differ). The background of a blank cell
#   does not depend on the blink phase, so a picture proves the switch here.
# - In mode 7 the LGPL VGA BIOS answers AX=1A00h with BL=08h and AH=12h BL=10h with BH=01h.
# - Its teletype (int 10h AH=0Eh, which DOS's console output goes through) fills the row it
#   scrolls in with the attribute under the cursor, as IBM's BIOS does; SeaVGABIOS, DOSBox and
#   the simulated PC fill it with 07h. Text that DOS writes on the bottom row shows it.
# - Debian's bochs is built with its debugger: it stops at a prompt unless the command file
#   given to -rc continues it ("c"), and it reads further commands from standard input, so
#   that is closed. Port E9h output goes to its standard output, among its own messages.
# - The picture is the X window's, with Bochs's tool bar above the screen and its status bar
#   below it; bochs_screen() cuts the emulated screen out. The window takes the screen's size
#   only at the first display update, which comes in wall-clock time.
BOCHS_BIOS = "/usr/share/bochs/BIOS-bochs-latest"
VGA_BIOS = "/usr/share/vgabios/vgabios.bin"
BOCHS_CONFIG = """megs: 16
romimage: file={bios}
vgaromimage: file={vgabios}
floppya: 1_44="{image}", status=inserted
boot: floppy
floppy_bootsig_check: disabled=0
display_library: x
port_e9_hack: enabled=1
clock: sync=none, time0=1
mouse: enabled=0
log: {log}
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
"""


# Bochs draws into an X window even when no picture is taken: an Xvfb each run.
DISPLAYS = xvfb.Displays(XVFB_DISPLAYS)


# Bochs's X window: its tool bar above the emulated screen and its status bar below.
BOCHS_TOOLBAR_HEIGHT = 32
BOCHS_STATUS_BAR_HEIGHT = 18
TEXT_SCREEN_HEIGHT = 400  # the VGA's text modes: 400 scan lines


def window_height(display, window):
    info = subprocess.run(["xwininfo", "-display", ":%d" % display, "-id", window],
                          capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.strip().startswith("Height:"):
            return int(line.split()[1])
    return None


def bochs_screen(window_ppm, screen_ppm):
    """Cuts the emulated screen out of a picture of the Bochs window."""
    height = subprocess.run(["identify", "-format", "%h", window_ppm], capture_output=True,
                            text=True).stdout
    if height != str(BOCHS_TOOLBAR_HEIGHT + TEXT_SCREEN_HEIGHT + BOCHS_STATUS_BAR_HEIGHT):
        raise BootdiskError("the Bochs window is %s pixels high, not a text screen's" % height)
    subprocess.run(["convert", window_ppm, "-crop", "x%d+0+%d" % (
        TEXT_SCREEN_HEIGHT, BOCHS_TOOLBAR_HEIGHT), "+repage", "-depth", "8", "ppm:" + screen_ppm],
        check=True, capture_output=True)


def wait_for_screen(display, began):
    """The Bochs window once it shows a text screen: it opens at another size and takes the
    emulated screen's at its first display update, which comes in wall-clock time."""
    want = BOCHS_TOOLBAR_HEIGHT + TEXT_SCREEN_HEIGHT + BOCHS_STATUS_BAR_HEIGHT
    while time.time() < began + RUN_TIME_LIMIT:
        window = xvfb.find_window(display, "Bochs")
        if window is not None and window_height(display, window) == want:
            time.sleep(PICTURE_WAIT)  # one more update for the last changes
            return window
        time.sleep(0.05)
    raise BootdiskError("no Bochs window with a text screen on display :%d" % display)


def take_pictures(display, began, folder, picture_times, pictures):
    """Screenshots of the emulated screen at picture_times seconds after it is shown, appended
    to pictures."""
    if not picture_times:
        return
    window = wait_for_screen(display, began)
    shown = time.time()
    for n, at in enumerate(picture_times):
        time.sleep(max(0, shown + at - time.time()))
        shot = os.path.join(folder, "window%d.ppm" % n)
        ppm = os.path.join(folder, "shot%d.ppm" % n)
        # Under load the window can take its text screen's size before Bochs has drawn into it:
        # a screen of one colour is taken again, until the run's time limit.
        while True:
            xvfb.screenshot(display, window, "ppm:" + shot)
            bochs_screen(shot, ppm)
            if not one_colour(ppm) or time.time() > began + RUN_TIME_LIMIT:
                break
            time.sleep(PICTURE_WAIT)
        pictures.append(ppm)


def one_colour(ppm):
    """Whether every pixel of the picture is the same: a screen not drawn yet."""
    _, _, pixels = read_ppm(ppm)
    return pixels == pixels[:3] * (len(pixels) // 3)


def run_bochs(start, picture_times=(), folder=None, displays=DISPLAYS, **disk):
    """Boots the case in Bochs from a disk of build_image's keywords `disk`. picture_times:
    seconds after the screen is shown at which to
    take screenshots of the emulated screen (720x400 PPM, cut out of the window); where they
    cannot be taken, the result's picture_error says why. Raises BootdiskError without a
    complete report within the time limit."""
    own = folder is None
    folder = folder or tempfile.mkdtemp(prefix="brightbg-bochs-")
    server = None
    try:
        image = os.path.join(folder, "boot.img")
        build_image(image, start, hold=bool(picture_times), **disk)
        rc = os.path.join(folder, "bochsrc")
        log_path = os.path.join(folder, "bochs.log")
        with open(rc, "w") as f:
            f.write(BOCHS_CONFIG.format(bios=BOCHS_BIOS, vgabios=VGA_BIOS, image=image,
                                        log=log_path))
        commands = os.path.join(folder, "commands")
        with open(commands, "w") as f:
            f.write("c\n")
        display, server = displays.start()
        env = dict(os.environ, DISPLAY=":%d" % display, HOME=folder)
        out_path = os.path.join(folder, "out.txt")  # port E9h output lands on standard output
        began = time.time()
        with open(out_path, "wb") as out:
            proc = subprocess.Popen(["bochs", "-q", "-f", rc, "-rc", commands], cwd=folder,
                                    env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT)
        pictures = []
        try:
            report, seconds = await_report("Bochs", out_path, proc, began, log_path)
            picture_error = None
            try:
                take_pictures(display, began, folder, picture_times, pictures)
            except BootdiskError as error:
                picture_error = str(error)
            if not picture_times:
                let_finish(proc, began)
        finally:
            xvfb.stop(proc)
        if own:
            pictures = keep_pictures(pictures)
        return Run(report, pictures, seconds, picture_error)
    finally:
        if server is not None:
            displays.stop(display, server)
        if own:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("emulator", choices=["qemu", "bochs"])
    for f in start_state.FIELDS:
        if f.case and f.loader != (f.default,):
            parser.add_argument("--" + f.name.replace("_", "-"), dest=f.name,
                                type=type(f.default) if f.name == "out" else lambda v: int(v, 0),
                                choices=f.loader, default=f.default, help=f.text)
    parser.add_argument("--tail", help="command tail for the program (default: as a case)")
    parser.add_argument("--program", default=PROGRAM)
    parser.add_argument("--vga", choices=QEMU_VGA, default="std", help="QEMU's VGA card")
    parser.add_argument("--cpu", choices=QEMU_CPU, default="486", help="QEMU's CPU model")
    parser.add_argument("--picture", action="store_true", help="take a screenshot and keep it")
    args = parser.parse_args()
    start = {f.name: getattr(args, f.name) for f in start_state.FIELDS if hasattr(args, f.name)}
    tail = None if args.tail is None else args.tail.encode()
    try:
        if args.emulator == "qemu":
            run = run_qemu(start, args.vga, args.cpu, picture=args.picture,
                           program=args.program, tail=tail)
        else:
            run = run_bochs(start, picture_times=(0,) if args.picture else (),
                            program=args.program, tail=tail)
    except BootdiskError as e:
        print(e, file=sys.stderr)
        return 1
    sys.stdout.write(run.report)
    print("took %.2f s" % run.seconds, file=sys.stderr)
    for path in run.pictures:
        print("screenshot %s" % path, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
