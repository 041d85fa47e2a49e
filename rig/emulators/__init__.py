"""The emulators the suite runs its cases on, one driver module each, and what a driver gives.

A driver module provides:
  NAME          the name rows use in their `on` list (cases.py)
  KINDS         the kinds of row it can run (kinds.py): "harness" (HARNESS.COM and its
                report), "direct" (BRIGHTBG.COM straight from DOS, with its exit status) and/or
                "keeper" (a program that writes its own report, named by the job: BRIGHTKP.COM
                under KEEPCHK.COM)
  MACHINES      {machine: simulated adapter}: the machines it can be asked for, and the
                e2e_model ADAPTER that stands for each
  SIGNATURES    {machine: predicate over a report's parsed "machine" line}: the proof that
                the emulator ran that machine (some emulators silently run another one)
  VARIANTS      (optional) [str]: configurations of the emulator that each of its rows runs
                on, one job each (QEMU's VGA cards and processors); Job.variant names one
  LIMITS        [Limit]: what it cannot show, each with the cases it applies to and the
                checks and comparisons it waives (report fields, or "pixels": no picture is
                taken or checked); the suite prints each one once a run, with the number of
                runs it applied to
  NOT_EMULATED  [str]: adapters it has no machine for, printed once
  SLOTS         how many of its runs may go at once, per core
  can_run(case) None, or why the driver cannot run that row (its kind, its machine, a start
                state it cannot set up): the suite refuses a table that asks for it
  run(job)      runs one case; job is a Job, the answer an Outcome. Failing checks is the
                suite's part: a driver only says what happened.
  missing()     what the driver lacks before it can run (files, commands), or []

A harness driver's Outcome.report is text in HARNESS.COM's report format
(rig/programs/harness.cpp, parsed by report.parse_report), however the emulator delivers
it; its picture an 8-bit binary PPM of the whole text screen.
"""

import importlib
import os
import time
from dataclasses import dataclass, field

import pc
import report
import shared


@dataclass(frozen=True)
class Limit:
    text: str  # what the emulator cannot show, and what is proven instead
    applies: object  # predicate over a case
    waives: frozenset = frozenset()  # report fields not compared with the simulated PC
    on_screen: bool = False  # the screen shows it, so the demo says it under its picture


@dataclass
class Job:
    case: object  # a run of one of the kinds in kinds.py
    program: str  # host path of the BRIGHTBG.COM build to run
    folder: str  # an empty folder of the job's own, removed after the job
    picture: bool  # take a screenshot once the run is over (Outcome.picture)
    variant: str = None  # one of the driver's VARIANTS, or None
    blank: bool = False  # the harness blanks the screen first (the demo's runs)
    # The demo's: DOS command lines run before the harness, with the files they need as (DOS
    # name, host path) pairs, and a second screenshot in the other phase of blinking text.
    before: tuple = ()
    before_files: tuple = ()
    other_phase: bool = False
    # A "keeper" row's: the files as (DOS name, host path), the first the program that runs and
    # writes its own report, and that program's command tail.
    files: tuple = ()
    tail: str = ""


def reporter_command(job):
    """The DOS command line of a keeper row: its reporting program with its tail, its standard
    output to the file a case redirects to."""
    return "%s %s > %s" % (job.files[0][0], job.tail, report.STDOUT_NAME)


@dataclass
class Outcome:
    ended: str  # "done", "time-out" or "crash"
    detail: str = ""  # for a time-out or a crash: what the emulator said
    report: str = None  # the harness's report text (harness rows)
    stdout: bytes = None  # what the redirected standard output received, None if no file
    status: int = None  # exit status (direct rows), None where it was not recorded
    status_shown: str = None  # the exit status as far as it was recorded ("10 or more")
    picture: str = None  # path of the screenshot, an 8-bit binary PPM
    other_phase: str = None  # with Job.other_phase, one of the other blink phase, where it blinks
    files: dict = field(default_factory=dict)  # DOSBox-X: {NAME: bytes} of the files a run left
    machine_fails: list = field(default_factory=list)  # where the run was not the machine asked
    notes: list = field(default_factory=list)  # retries and the like, printed with the case
    seconds: float = 0.0


DRIVER_NAMES = ["dosbox", "dosboxx", "qemu", "bochs"]

# An emulator's time limit counts the processor time the emulator itself used, not the clock on
# the wall: on a busy host a run gets a smaller share of a core and takes longer, but uses no more
# of the processor, so the limit ends a run that does not come to an end, and never one that was
# only kept waiting. A run that waits without using the processor (an emulator stuck with its
# processor halted) ends after WALL_GUARD times its limit on the clock.
WALL_GUARD = 10
_CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def processor_seconds(pid):
    """The processor time (user and system, all its threads) that process pid has used so far;
    None once it has ended."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / _CLOCK_TICKS  # utime, stime


class Budget:
    """The time limit of one emulator process, in the processor seconds it uses (see WALL_GUARD)."""

    def __init__(self, proc, limit):
        self.proc = proc
        self.limit = limit
        self.guard = time.time() + WALL_GUARD * limit

    def spent(self):
        """Whether the process has used up its limit (or waited past the guard)."""
        used = processor_seconds(self.proc.pid)
        return (used is not None and used >= self.limit) or time.time() >= self.guard

    def wait(self):
        """Waits for the process to end within the limit; True if it did."""
        while self.proc.poll() is None:
            if self.spent():
                return False
            time.sleep(0.02)
        return True


def load(name):
    return importlib.import_module("emulators." + name)


def kind_and_machine(name, kinds, machines, case):
    """The can_run() answer of a driver that runs any row of its kinds on its machines."""
    if case.kind not in kinds:
        return "%s runs no %s rows" % (name, case.kind)
    if case.machine not in machines:
        return "%s has no machine %s" % (name, case.machine)
    return None


def drivers():
    return {name: load(name) for name in DRIVER_NAMES}


def variants(driver):
    return getattr(driver, "VARIANTS", None) or [None]


def label(driver, variant):
    """How the suite names a driver's runs: its name, and the variant after a slash."""
    return driver.NAME if variant is None else "%s/%s" % (driver.NAME, variant)


# A fact of the EGA itself, so a limit of every emulator that has one.
EGA_ATTRIBUTE_CONTROLLER = Limit(
    "the EGA attribute controller is write-only: its mode register is not compared",
    lambda c: c.kind == "harness" and c.machine in ("ega", "ega200"))


# A fact of the VGA BIOSes that QEMU and Bochs run: they keep no copy of the mode control
# register in the BIOS data area.
def no_mode_control_copy(bios):
    return Limit("%s 0040:0065h at 00h after every mode set, and AX=1003h leaves it alone: it "
                 "is not compared with the simulated PC" % bios,
                 lambda c: True, waives=frozenset({"crtmode"}))


# Proof of the machines DOSBox 0.74 and DOSBox-X share, from the harness's probe answers (an
# unknown machine name silently becomes svga_s3 there): the display combination, the EGA
# information call, VESA, the ROM model byte and the mode DOS started in.
DOSBOX_SIGNATURES = {
    "vgaonly": lambda m: pc.is_vga(m) and m["vesa"] != pc.VBE_SUPPORTED,
    "svga_s3": lambda m: pc.is_vga(m) and m["vesa"] == pc.VBE_SUPPORTED,
    "ega": lambda m: (not pc.is_vga(m) and pc.has_ega_bios(m)
                      and m["start_mode"] == shared.BIOS_MODE_COLOUR_TEXT80),
    "cga": lambda m: (not pc.has_ega_bios(m) and m["model"] == pc.MODEL_AT
                      and m["start_mode"] == shared.BIOS_MODE_COLOUR_TEXT80),
    "tandy": lambda m: not pc.has_ega_bios(m) and m["model"] == pc.MODEL_TANDY,
    "pcjr": lambda m: not pc.has_ega_bios(m) and m["model"] == pc.MODEL_PCJR,
    "hercules": lambda m: not pc.has_ega_bios(m) and m["start_mode"] == shared.BIOS_MODE_MONO_TEXT,
}
