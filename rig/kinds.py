"""The kinds of run the emulator drivers take (emulators/), each a frozen row of the fields a
run needs: a harness run (BRIGHTBG.COM or a build of it under HARNESS.COM, from a start state),
a direct run (straight from DOS, with its exit status and standard output), and a keeper run (a
program that writes its own report: BRIGHTKP.COM under the tests' KEEPCHK.COM). The tests' case
table (tests/e2e/cases.py) is rows of these, and so is each run of the demo."""

from dataclasses import dataclass, field, make_dataclass

import pc
import shared
import start_state

DOSBOX = "dosbox"  # Debian's DOSBox 0.74 (emulators/dosbox.py)
DOSBOXX = "dosboxx"  # DOSBox-X in WebAssembly, from the npm package emulators (dosboxx.py)
BOTH = (DOSBOX, DOSBOXX)
QEMU = "qemu"  # SeaBIOS with its VGA BIOSes, from a boot disk of the project's loader (qemu.py)
BOCHS = "bochs"  # Bochs's BIOS with the LGPL VGA BIOS, from the same boot disk (bochs.py)
REAL_BIOS = (QEMU, BOCHS)

# How the program switches for each adapter code it acts on: "bios" is int 10h AX=1003h BL=0,
# "port" the CGA register 3D8h; every other code gets the warning only, or (code -2) the fatal
# message.
SWITCH_BY_CODE = {1: "port", 3: "bios", 9: "bios"}


class _Harness:
    """BRIGHTBG.COM run under HARNESS.COM from a start state, compared with the simulated PC.
    Besides the fields below, it has one for each field of the start state that a case sets
    (start_state.FIELDS), with its default."""
    kind = "harness"

    @property
    def switch(self):
        """"bios", "port", "warn" (the warning only), "fatal" (code -2) or "refuse" (a graphics
        mode, refused after the detection)."""
        if self.code == pc.ADAPTER_NONE:
            return "fatal"
        if start_state.graphics(self.start()):
            return "refuse"
        return SWITCH_BY_CODE.get(self.code, "warn")

    def start(self):
        """Its start-state fields by name."""
        return {f.name: getattr(self, f.name) for f in start_state.FIELDS if f.case}


Harness = make_dataclass("Harness", [
    ("name", str),
    ("machine", str),  # the emulator's machine; each driver knows the simulated adapter for it
    ("code", int),  # adapter code the detection must report, shown by how the run switches
    ("on", tuple, field(default=BOTH)),
    ("picture", bool, field(default=False)),  # screenshot: lines 1-3 on dark, 4-6 on bright
    ("program", str, field(default="BRIGHTBG.COM")),  # or a control build (paths.PROGRAMS)
    ("control", frozenset, field(default_factory=frozenset)),  # checks that must fail
    ("control_any", bool, field(default=False)),  # one of the control's checks failing is enough
    ("cpu", str, field(default=None)),  # the emulated processor, where an emulator lets it be
    # The harness runs the program in a block of its own between guard memory: "fits" just big
    # enough for the program's image, bss and least stack, "short" one paragraph less.
    ("memory", str, field(default="")),
] + [(f.name, type(f.default), field(default=f.default)) for f in start_state.FIELDS if f.case],
    bases=(_Harness,), frozen=True)


@dataclass(frozen=True)
class Direct:
    """BRIGHTBG.COM run straight from DOS, for what the harness cannot run under: a processor
    older than the 80386 the harness needs, or a program that must end before any harness could
    look. A picture run starts from a cleared 80x25 screen, so line n is on row n-1."""
    name: str
    machine: str
    status: int  # the exit status it must end with
    stdout: bytes  # what standard output (redirected to a file) must receive
    on: tuple = (DOSBOXX,)
    cpu: str = None
    program: str = "BRIGHTBG.COM"
    picture: bool = False
    control: frozenset = field(default_factory=frozenset)
    control_any: bool = False  # one of the control's checks failing is enough
    out = "file"
    kind = "direct"


@dataclass(frozen=True)
class Keeper:
    """BRIGHTKP.COM installed under KEEPCHK.COM (tests/e2e/programs/keeper_check.cpp), which then
    searches for a file, sets modes and writes with bit 7 set, runs mode sets under a busy timer
    and with mode sets and an uninstall request made inside the keeper's calls, asks its status,
    suspends it and makes it active again, installs it again, has /U refused under a plain hook
    of its own and done under a second resident program, installs it once more and removes it as
    a generic AMIS tool does, and reports each step (checks in keeper.py):
      keeper     bright after every mode set, VESA mode set and font load, a program's own
                 blinking until the next of them, blinking after /B and after a mode set while
                 suspended, bright again after a plain run, and 50 mode sets that leave the BIOS
                 data area, the vectors and DOS memory alone
      install    exit status and vectors, the resident block as big as the link map says for
                 the adapter's path, the environment freed and no handle left open; the second
                 install refused
      stack      what the hook adds to an int 10h call's depth on the caller's stack, its
                 switch's own part of it exactly the figure the build prints, and every register
                 handed back
      busy       mode sets under a fast timer whose ticks take BUSY_TIMER_STACK bytes of the
                 stack they land on and call int 10h (tests/e2e/programs/resident_test.h): the
                 keeper's image as the install left it, the vectors, the BIOS data area and DOS
                 memory as they were
      nested     mode sets made inside the keeper's chained call and inside its switch, from a
                 handler below it: every one of the program's mode sets bright, the image intact
      search     a file search with the transfer area where DOS left it after the EXEC: the
                 image intact (and the mode set after it bright)
      inside     an uninstall request from inside the keeper's chained call: AMIS 05h, nothing
                 freed, the keeper still there
      suspend    the exit statuses of /S, /B, /S while suspended, and the plain run after it
      amis       the interrupt-sharing headers of the hooks function 04h lists, and the generic
                 remover's function 02h completed as its answer asks
      uninstall  /U refused under a hook without a header, changing nothing; done under the
                 second program, which keeps working, with the keeper's block a hole below it;
                 the vectors, the MCB chain and the free memory exactly as before at the end
      stdout     the keeper's messages, in order
      pixels     the six lines' colours, bit 7 as a bright background, after the mode sets"""
    name: str
    machine: str
    on: tuple = (DOSBOX,)
    program: str = "BRIGHTKP.COM"  # or a control build (paths.KEEPER_CONTROLS)
    picture: bool = True
    control: frozenset = field(default_factory=frozenset)
    control_any: bool = False  # one of the control's checks failing is enough
    wrecks: bool = False  # the control's fault may break the keeper: any other check may fail
    cpu: str = None
    out = "file"
    mode = shared.BIOS_MODE_COLOUR_TEXT80  # where KEEPCHK.COM starts and ends
    memory = ""
    kind = "keeper"

    def start(self):
        """The start state KEEPCHK.COM runs from: DOS's own, with standard output to a file."""
        return dict({f.name: f.default for f in start_state.FIELDS if f.case}, mode=self.mode,
                    out=self.out)
