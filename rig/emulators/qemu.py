"""Driver for QEMU (Debian's qemu-system-x86, as qemu-system-i386 -machine isapc): SeaBIOS with
SeaVGABIOS on the standard VGA, or with the Cirrus card's VGA BIOS, each with the CPU models 486
and Pentium. The boot-disk loader stands in for DOS (rig/bootdisk/). Its limits are here."""

import os
import socket
import subprocess
import sys
import time

import pc
import shared
from emulators import Job, Limit, no_mode_control_copy, xvfb

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "bootdisk"))
import bootdisk  # noqa: E402, after the sys.path set-up above

NAME = "qemu"
KINDS = {"harness", "keeper"}
SLOTS = 1  # runs per core: the emulated CPU keeps a host core busy

# The rows' vgaonly is a VGA as the program sees it; SeaVGABIOS and the Cirrus BIOS also have
# VESA BIOS extensions, which the program does not use.
MACHINES = {"vgaonly": "vga"}
SIGNATURES = {"vgaonly": pc.is_vga}

LIMITS = [
    Limit("QEMU draws attribute bit 7 as a bright background whatever the attribute "
          "controller's blink bit says, and never blinks: no picture is checked, the mode "
          "register read back through 3DAh/3C0h/3C1h is the proof", lambda c: c.picture,
          waives=frozenset({"pixels"}), on_screen=True),
    no_mode_control_copy("SeaVGABIOS and the Cirrus VGA BIOS leave"),
]
NOT_EMULATED = []


# QEMU: qemu-system-i386 -machine isapc, SeaBIOS with SeaVGABIOS (-vga std) or the Cirrus VGA
# BIOS (-vga cirrus).
# In mode 7 its int 10h AX=1A00h still answers BL=08h, a colour VGA; AH=12h BL=10h answers
# BH=01h (a monochrome display), which is how the program sees mode 7 there.
QEMU_VGA = ("std", "cirrus")
QEMU_CPU = ("486", "pentium")
# Every row runs on each VGA card and processor: "std-486" and so on.
VARIANTS = ["%s-%s" % (vga, cpu) for vga in QEMU_VGA for cpu in QEMU_CPU]
QEMU_EXIT_IOBASE = shared.QEMU_EXIT_PORT  # where the loader ends QEMU
QEMU_MEMORY_MB = 4
# The emulated clock counts instructions, 2**shift ns each (-icount): a timer tick lands after the
# same instruction on every run, however fast the host runs QEMU. On the host's clock, a timer
# faster than QEMU can run its handler ticks again before the handler ends, and the run never
# comes to an end (the keeper check's busy timer on an idle host). With sleep=off the clock leaps
# over the time the processor halts. The 486 runs about 7.8 million instructions a second, the
# Pentium 15.6 million: enough of the busy timer's ticks land on the keeper's stack, at places
# that differ between the two.
QEMU_ICOUNT_SHIFT = {"486": 7, "pentium": 6}


def qemu_command(image, vga, cpu, debugcon, monitor):
    return ["qemu-system-i386", "-machine", "isapc", "-cpu", cpu, "-m", str(QEMU_MEMORY_MB),
            "-icount", "shift=%d,sleep=off" % QEMU_ICOUNT_SHIFT[cpu],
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
    """Boots the case in QEMU from a disk of disk_image.build_image's keywords `disk`. With
    picture, one 720x400 screenshot of the final screen (the monitor's screendump) is in the
    result's pictures. Raises bootdisk.BootdiskError without a complete report within the time
    limit."""
    with bootdisk.workspace(folder, "qemu", start, picture, disk) as room:
        debugcon = os.path.join(room.folder, "report.txt")
        monitor = os.path.join(room.folder, "monitor.sock")
        log_path = os.path.join(room.folder, "qemu.log")
        began = time.time()
        with open(log_path, "w") as log:
            proc = subprocess.Popen(qemu_command(room.image, vga, cpu, debugcon, monitor),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        pictures = []
        try:
            report, seconds = bootdisk.await_report("QEMU", debugcon, proc, began, log_path)
            if picture:
                time.sleep(bootdisk.PICTURE_WAIT)
                ppm = os.path.join(room.folder, "shot.ppm")
                monitor_command(monitor, "screendump " + ppm)
                pictures.append(ppm)
            else:
                bootdisk.let_finish(proc, began)
        finally:
            xvfb.stop(proc)
        return bootdisk.Run(report, room.kept(pictures), seconds)


def can_run(case):
    return bootdisk.cannot_run(NAME, KINDS, MACHINES, case)


def missing():
    return bootdisk.lacking(("qemu-system-i386",))


def run(job: Job):
    vga, cpu = job.variant.split("-")
    return bootdisk.run_job(job, run_qemu, vga=vga, cpu=cpu, picture=job.picture)
