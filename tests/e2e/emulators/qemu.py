"""Driver for QEMU (Debian's qemu-system-x86, as qemu-system-i386 -machine isapc): SeaBIOS with
SeaVGABIOS on the standard VGA, or with the Cirrus card's VGA BIOS, each with the CPU models 486
and Pentium. The boot-disk loader stands in for DOS (tests/e2e/bootdisk/). Its limits are here."""

import os
import sys

import pc
from emulators import Job, Limit, no_mode_control_copy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "bootdisk"))
import bootdisk  # noqa: E402, after the sys.path set-up above

NAME = "qemu"
KINDS = {"harness", "keeper"}
SLOTS = 1  # runs per core: the emulated CPU keeps a host core busy
# Every row runs on each VGA card and processor: "std-486" and so on.
VARIANTS = ["%s-%s" % (vga, cpu) for vga in bootdisk.QEMU_VGA for cpu in bootdisk.QEMU_CPU]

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


def can_run(case):
    return bootdisk.cannot_run(NAME, KINDS, MACHINES, case)


def missing():
    return bootdisk.lacking(("qemu-system-i386",))


def run(job: Job):
    vga, cpu = job.variant.split("-")
    try:
        result = bootdisk.run_qemu(bootdisk.start_of(job.case), vga, cpu, picture=job.picture,
                                   folder=job.folder, **bootdisk.disk_of(job))
    except bootdisk.BootdiskError as error:
        return bootdisk.failed(error)
    return bootdisk.outcome_of(job, result)
