"""Driver for Bochs (Debian's bochs 2.7 with its BIOS, bochsbios, and the LGPL VGA BIOS,
vgabios), drawing into an X window under Xvfb. The boot-disk loader stands in for DOS
(rig/bootdisk/). Its limits are here."""

import os
import subprocess
import sys
import time

import pc
from emulators import Budget, Job, no_mode_control_copy, xvfb
from pictures import read_ppm

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "bootdisk"))
import bootdisk  # noqa: E402, after the sys.path set-up above

NAME = "bochs"
KINDS = {"harness", "keeper"}
SLOTS = 1  # runs per core: Bochs runs its clock as fast as it can (sync=none)

# As on QEMU, the rows' vgaonly is a VGA as the program sees it; the LGPL VGA BIOS has VESA
# BIOS extensions too.
MACHINES = {"vgaonly": "vga"}
SIGNATURES = {"vgaonly": pc.is_vga}

# Bochs draws blinking as a VGA does: with the blink bit set, a cell with attribute bit 7 has the
# dark background of bits 4-6, so its pictures prove the switch, and the no-switch control fails
# them.
#
# Not run here: the mode-7 warning on the bottom row. The BIOS teletype, which console output
# goes through, scrolls, and the LGPL VGA BIOS fills the new row with the attribute under the
# cursor, as IBM's BIOS does (SeaVGABIOS, DOSBox and the simulated PC with 07h). The program
# does not choose that fill, so the row is left to QEMU and DOSBox.
#
# Nor the keeper's controls without the mode set's or the VESA mode set's trigger. The LGPL VGA
# BIOS's mode set loads the text font through int 10h AH=11h itself (the hook sees that inner
# call: it adds one more pass of the hook to a mode set's depth on the caller's stack), and its
# VESA mode set to a standard mode sets that mode in the same way, so the keeper switches after
# either through its font trigger too, and neither control can fail here. The font trigger's
# control runs here and fails.
LIMITS = [
    no_mode_control_copy("the LGPL VGA BIOS leaves"),
]
NOT_EMULATED = []

XVFB_DISPLAYS = range(110, 140)  # X display numbers these runs may use, one a run

# Bochs: Debian's bochs 2.7 with its BIOS (bochsbios) and the LGPL VGA BIOS (vgabios), drawing
# into an X window under Xvfb (Debian builds no headless display library).
# What it shows:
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
        raise bootdisk.BootdiskError("the Bochs window is %s pixels high, not a text screen's"
                                     % height)
    subprocess.run(["convert", window_ppm, "-crop", "x%d+0+%d" % (
        TEXT_SCREEN_HEIGHT, BOCHS_TOOLBAR_HEIGHT), "+repage", "-depth", "8", "ppm:" + screen_ppm],
        check=True, capture_output=True)


def wait_for_screen(display, budget):
    """The Bochs window once it shows a text screen: it opens at another size and takes the
    emulated screen's at its first display update, which comes in wall-clock time. Waits while
    Bochs has processor time left of its limit (budget, an emulators.Budget)."""
    want = BOCHS_TOOLBAR_HEIGHT + TEXT_SCREEN_HEIGHT + BOCHS_STATUS_BAR_HEIGHT
    while not budget.spent():
        window = xvfb.find_window(display, "Bochs")
        if window is not None and window_height(display, window) == want:
            time.sleep(bootdisk.PICTURE_WAIT)  # one more update for the last changes
            return window
        time.sleep(0.05)
    raise bootdisk.BootdiskError("no Bochs window with a text screen on display :%d" % display)


def take_pictures(display, budget, folder, picture_times, pictures):
    """Screenshots of the emulated screen at picture_times seconds after it is shown, appended
    to pictures."""
    if not picture_times:
        return
    window = wait_for_screen(display, budget)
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
            if not one_colour(ppm) or budget.spent():
                break
            time.sleep(bootdisk.PICTURE_WAIT)
        pictures.append(ppm)


def one_colour(ppm):
    """Whether every pixel of the picture is the same: a screen not drawn yet."""
    _, _, pixels = read_ppm(ppm)
    return pixels == pixels[:3] * (len(pixels) // 3)


def run_bochs(start, picture_times=(), folder=None, displays=DISPLAYS, **disk):
    """Boots the case in Bochs from a disk of disk_image.build_image's keywords `disk`.
    picture_times: seconds after the screen is shown at which to take screenshots of the emulated
    screen (720x400 PPM, cut out of the window); where they cannot be taken, the result's
    picture_error says why. Raises bootdisk.BootdiskError without a complete report within the
    time limit."""
    server = None
    with bootdisk.workspace(folder, "bochs", start, bool(picture_times), disk) as room:
        try:
            rc = os.path.join(room.folder, "bochsrc")
            log_path = os.path.join(room.folder, "bochs.log")
            with open(rc, "w") as f:
                f.write(BOCHS_CONFIG.format(bios=BOCHS_BIOS, vgabios=VGA_BIOS, image=room.image,
                                            log=log_path))
            commands = os.path.join(room.folder, "commands")
            with open(commands, "w") as f:
                f.write("c\n")
            display, server = displays.start()
            env = dict(os.environ, DISPLAY=":%d" % display, HOME=room.folder)
            out_path = os.path.join(room.folder, "out.txt")  # port E9h output: standard output
            began = time.time()
            with open(out_path, "wb") as out:
                proc = subprocess.Popen(["bochs", "-q", "-f", rc, "-rc", commands],
                                        cwd=room.folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=subprocess.STDOUT)
            pictures = []
            try:
                report, seconds = bootdisk.await_report("Bochs", out_path, proc, began,
                                                        log_path)
                picture_error = None
                try:
                    take_pictures(display, Budget(proc, bootdisk.RUN_TIME_LIMIT), room.folder,
                                  picture_times, pictures)
                except bootdisk.BootdiskError as error:
                    picture_error = str(error)
                if not picture_times:
                    bootdisk.let_finish(proc, began)
            finally:
                xvfb.stop(proc)
            return bootdisk.Run(report, room.kept(pictures), seconds, picture_error)
        finally:
            if server is not None:
                displays.stop(display, server)


def can_run(case):
    return bootdisk.cannot_run(NAME, KINDS, MACHINES, case)


def missing():
    return bootdisk.lacking(("bochs", "Xvfb", "xdpyinfo", "xwininfo", "import", "convert"),
                            (BOCHS_BIOS, VGA_BIOS))


def run(job: Job):
    return bootdisk.run_job(job, run_bochs, picture_times=(0,) if job.picture else ())
