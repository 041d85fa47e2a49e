"""Driver for Bochs (Debian's bochs 2.7 with its BIOS, bochsbios, and the LGPL VGA BIOS,
vgabios), drawing into an X window under Xvfb. The boot-disk loader stands in for DOS
(tests/e2e/bootdisk/). Its limits are here."""

import os
import sys

import pc
from emulators import Job, no_mode_control_copy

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


def can_run(case):
    return bootdisk.cannot_run(NAME, KINDS, MACHINES, case)


def missing():
    return bootdisk.lacking(("bochs", "Xvfb", "xdpyinfo", "xwininfo", "import", "convert"),
                            (bootdisk.BOCHS_BIOS, bootdisk.VGA_BIOS))


def run(job: Job):
    try:
        result = bootdisk.run_bochs(bootdisk.start_of(job.case),
                                    picture_times=(0,) if job.picture else (),
                                    folder=job.folder, **bootdisk.disk_of(job))
    except bootdisk.BootdiskError as error:
        return bootdisk.failed(error)
    return bootdisk.outcome_of(job, result)
