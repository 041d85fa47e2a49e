"""The emulator suite's one case table: every case, the start state it runs from, what it must
show, and the emulators it runs on (each one a driver module in emulators/)."""

from dataclasses import dataclass, field, make_dataclass

import keeper
import pc
import shared
import start_state

DOSBOX = "dosbox"  # Debian's DOSBox 0.74 (emulators/dosbox.py)
DOSBOXX = "dosboxx"  # DOSBox-X in WebAssembly, from the npm package emulators (dosboxx.py)
BOTH = (DOSBOX, DOSBOXX)
QEMU = "qemu"  # SeaBIOS with its VGA BIOSes, from a boot disk of the project's loader (qemu.py)
BOCHS = "bochs"  # Bochs's BIOS with the LGPL VGA BIOS, from the same boot disk (bochs.py)
REAL_BIOS = (QEMU, BOCHS)

# The checks a case can fail, by name. A control case lists the ones that must fail, which
# proves they can (all of them, or with control_any one of them); every other check must pass.
#   completes  the run comes to an end within its time limit, without an emulator crash
#   machine    the emulator runs the machine asked for
#   report     the harness left its report
#   run        what the adapter code demands of the run (exit status, the switch's calls)
#   model      the report matches the simulated PC's, cell for cell
#   status     (direct runs) the exit status
#   stdout     (direct runs) the bytes standard output received
#   pixels     the screenshot shows the sample lines in their colours, bit 7 as intensity
#   memory     (small blocks) nothing outside the program's block changed, and a block too
#              small for the program is refused as the startup must
#   intact     the BIOS data area (but the cursor, the timer and, where the program switches,
#              0040:0065h), the interrupt vectors, the graphics controller's index register,
#              DOS's memory control blocks and the video memory from A000h to CFFFh outside the
#              visible text window are as they were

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


def must_fail(*checks):
    return frozenset(checks)


CASES = [
    # The adapters DOSBox has, and the modes, screen sizes, cursors and redirections; on a VGA
    # also under real VGA BIOS code.
    Harness("vga", "vgaonly", 9, on=BOTH + REAL_BIOS, picture=True),
    Harness("svga_s3", "svga_s3", 9, on=(DOSBOX,)),
    Harness("ega", "ega", 3),
    Harness("ega_43_rows_scroll", "ega", 3, on=(DOSBOX,), rows=43, font8x8=True, row=40),
    Harness("cga", "cga", 1, picture=True),
    Harness("cga_40_columns", "cga", 1, on=(DOSBOX,), mode=1, picture=True),
    Harness("tandy", "tandy", 1, on=(DOSBOX,), picture=True),
    Harness("pcjr", "pcjr", 1, on=(DOSBOX,)),
    Harness("hercules", "hercules", 7, mode=7),
    Harness("vga_mode_7", "vgaonly", 5, on=(DOSBOX,) + REAL_BIOS, mode=7),
    Harness("ega_mode_7", "ega", 5, on=(DOSBOX,), mode=7),
    Harness("vga_40_columns", "vgaonly", 9, on=(DOSBOX,) + REAL_BIOS, mode=1, picture=True),
    Harness("vga_50_rows_scroll", "vgaonly", 9, on=(DOSBOX,) + REAL_BIOS, rows=50, font8x8=True,
            row=46, picture=True),
    Harness("vga_last_rows_scroll", "vgaonly", 9, on=(DOSBOX,) + REAL_BIOS, row=22,
            picture=True),
    Harness("vga_54_columns_left", "vgaonly", 9, on=(DOSBOX,), row=4, col=80 - 54),
    Harness("vga_fewer_columns_left", "vgaonly", 9, on=(DOSBOX,) + REAL_BIOS, row=4, col=30),
    Harness("vga_cursor_right_of_window", "vgaonly", 9, on=(DOSBOX,), row=4, col=90),
    Harness("vga_stdout_file", "vgaonly", 9, on=(DOSBOX,) + REAL_BIOS, out="file"),
    Harness("hercules_stdout_file", "hercules", 7, on=(DOSBOX,), mode=7, out="file"),
    Harness("vga_mode_7_stdout_nul", "vgaonly", 5, on=(DOSBOX,), mode=7, out="nul"),
    Harness("vga_mode_7_stdout_file", "vgaonly", 5, on=(DOSBOX,) + REAL_BIOS, mode=7,
            out="file"),
    # The warning on the bottom row, where the BIOS teletype scrolls (not on Bochs: its fill of
    # the new row is the BIOS's choice, see bochs.py).
    Harness("vga_mode_7_bottom_scroll", "vgaonly", 5, on=(DOSBOX, QEMU), mode=7, row=23),
    Harness("vga_twice", "vgaonly", 9, on=(DOSBOX,), runs=2),
    Harness("vga_with_arguments", "vgaonly", 9, on=(DOSBOX,) + REAL_BIOS, arguments=True),
    Harness("cga_twice", "cga", 1, on=(DOSBOX,), runs=2),
    # Cursors found outside the window, written into the BIOS data area after the mode set, as
    # programs that hide the cursor or crash leave them: below the bottom row, right of the right
    # edge, both at 255, and far right on the top row. The console brings each into the window
    # first.
    *[Harness("%s_cursor_at_%d_%d" % (name, row, col), machine, code, on=on, bda_cursor=True,
              row=row, col=col)
      for name, machine, code, on in (("vga", "vgaonly", 9, (DOSBOX,) + REAL_BIOS),
                                      ("cga", "cga", 1, (DOSBOX,)))
      for row, col in ((25, 0), (24, 80), (255, 255), (0, 200))],
    # 132 columns on an S3 BIOS, its modes set with AH=00h: the window has the BIOS's rows.
    Harness("svga_s3_132x25", "svga_s3", 9, on=(DOSBOX,), mode=0x55, cols=132),
    Harness("svga_s3_132x43", "svga_s3", 9, on=(DOSBOX,), mode=0x54, cols=132, rows=43, row=40),
    # VESA's 80x60 text on DOSBox-X's S3, set with AX=4F02h BX=108h, which leaves mode 70h in
    # 0040:0049h; the lines scroll at the bottom of its 60 rows.
    Harness("svga_s3_vesa_80x60", "svga_s3", 9, on=(DOSBOXX,), vesa=0x108, mode=0x70, rows=60,
            row=56),
    # Graphics modes are refused: status 3, its message (here on a file, so that DOS's console
    # output draws nothing either), no switch, the whole screen as it was.
    *[Harness("%s_graphics_mode_%02Xh" % (name, mode), machine, code, on=on, mode=mode,
              cols=cols, rows=rows, out="file")
      for name, machine, code, on, mode, cols, rows in (
          ("cga", "cga", 1, (DOSBOX,), 0x04, 0, 25),
          ("cga", "cga", 1, (DOSBOX,), 0x06, 0, 25),
          ("vga", "vgaonly", 9, (DOSBOX,), 0x04, 0, 25),
          ("vga", "vgaonly", 9, (DOSBOX,), 0x0D, 40, 25),
          ("vga", "vgaonly", 9, (DOSBOX,) + REAL_BIOS, 0x12, 0, 30),
          ("vga", "vgaonly", 9, (DOSBOX,), 0x13, 40, 25),
          ("ega", "ega", 3, (DOSBOX,), 0x0D, 40, 25),
          ("ega", "ega", 3, (DOSBOX,), 0x10, 0, 25))],
    # A VESA graphics mode (101h, 640x480 in 256 colours), whose number in 0040:0049h says
    # nothing: the VGA's graphics controller tells it from a text mode. Each BIOS leaves its
    # own number there (DOSBox-X's S3 69h, SeaVGABIOS and the Cirrus BIOS FFh, Bochs's 5Fh),
    # and 29h in 0040:0084h.
    *[Harness("%s_vesa_graphics_101h" % name, machine, 9, on=on, vesa=0x101, mode=mode, rows=30,
              out="file")
      for name, machine, on, mode in (("svga_s3", "svga_s3", (DOSBOXX,), 0x69),
                                      ("seabios_cirrus", "vgaonly", (QEMU,), 0xFF),
                                      ("bochs_lgpl", "vgaonly", (BOCHS,), 0x5F))],
    # Low memory: the startup puts its stack inside a block under 64 KB, and refuses a block
    # that cannot hold it (status 2 and its message, nothing else done).
    Harness("vga_small_block_fits", "vgaonly", 9, memory="fits"),
    Harness("vga_small_block_refused", "vgaonly", 9, out="file", memory="short"),
    # The deepest stack: the adapter warning on the console (stdout_printf's PUSHAL, put, flush
    # and the DOS write), in the least block, as start.S quotes it.
    Harness("vga_mode_7_block_warning", "vgaonly", 5, mode=7, memory="fits"),
    # The adapters only DOSBox-X has: a plain MDA (the fatal path), an MCGA, an EGA on a
    # 200-line display.
    Harness("mda_stdout_file", "mda", pc.ADAPTER_NONE, on=(DOSBOXX,), mode=7, out="file"),
    Harness("mda_console", "mda", pc.ADAPTER_NONE, on=(DOSBOXX,), mode=7),
    Harness("mcga", "mcga", 2, on=(DOSBOXX,)),
    Harness("ega_200_lines", "ega200", 4, on=(DOSBOXX,)),
    # The processor guard, which only a run on an older processor shows.
    Direct("guard_8086", "vgaonly", pc.EXIT_NEEDS_386, pc.REFUSAL, cpu="8086"),
    Direct("guard_286", "vgaonly", pc.EXIT_NEEDS_386, pc.REFUSAL, cpu="286"),
    Direct("guard_386", "vgaonly", 0, b"", cpu="386"),
    Direct("noguard_386", "vgaonly", 0, b"", cpu="386", program="noguard"),
    Direct("mda_fatal", "mda", pc.EXIT_NO_ADAPTER, pc.NO_ADAPTER),
    # The colours as drawn, straight from DOS with no harness in between.
    Direct("pixels_vga", "vgaonly", 0, b"", picture=True),
    Direct("pixels_ega", "ega", 0, b"", picture=True),
    Direct("pixels_cga", "cga", 0, b"", picture=True),
    # Controls: builds or runs without the thing a check guards, which must fail it.
    Harness("control_vga_no_switch", "vgaonly", 9, picture=True, drop_blink=True,
            control=must_fail("pixels", "model", "run")),
    Harness("control_noswitch_build", "vgaonly", 9, on=(DOSBOXX,) + REAL_BIOS,
            program="noswitch", picture=True, control=must_fail("run", "model", "pixels")),
    # Without its guard the program runs 80386 code on an 8086, which must not come to a good
    # end: it hangs, the emulator crashes, or it ends in some other way than the refusal.
    Direct("control_noguard_8086", "vgaonly", pc.EXIT_NEEDS_386, pc.REFUSAL, cpu="8086",
           program="noguard", control=must_fail("completes", "status", "stdout"),
           control_any=True),
    Direct("control_noswitch_vga", "vgaonly", 0, b"", picture=True, program="noswitch",
           control=must_fail("pixels")),
    Direct("control_noswitch_ega", "ega", 0, b"", picture=True, program="noswitch",
           control=must_fail("pixels")),
    Direct("control_noswitch_cga", "cga", 0, b"", picture=True, program="noswitch",
           control=must_fail("pixels")),
    # The keeper straight from DOS where it does not install: its processor refusal, no adapter,
    # and an adapter BRIGHTBG does not switch.
    Direct("keeper_guard_8086", "vgaonly", pc.EXIT_NEEDS_386, keeper.REFUSAL, cpu="8086",
           program="BRIGHTKP.COM"),
    Direct("keeper_mda_fatal", "mda", pc.EXIT_NO_ADAPTER,
           keeper.NO_ADAPTER, program="BRIGHTKP.COM"),
    Direct("keeper_mcga_warning", "mcga", keeper.statuses()["EXIT_NOT_SWITCHED"],
           keeper.NOT_SWITCHED, program="BRIGHTKP.COM"),
    # The keeper in the least block, from its link map (its image, bss and least stack). One
    # paragraph short, the startup it shares with BRIGHTBG refuses under the keeper's name:
    # status 2 and its message, nothing outside that block changed.
    Harness("keeper_small_block_refused", "vgaonly", 9, program="BRIGHTKP.COM", out="file",
            memory="short"),
    # One paragraph more and it installs: status 0 kept resident, the switch, its message, and
    # its block's MCB left with its PSP and the resident size of its link map, all else intact
    # but its multiplex vector. (The harness puts its own int 10h vector back when the run is
    # over; the Keeper rows below are where the hook works on.)
    Harness("keeper_small_block_fits", "vgaonly", 9, program="BRIGHTKP.COM", out="file",
            memory="fits"),
    # The resident keeper; on an S3 BIOS also its VESA mode set through the BIOS's VBE (every
    # VGA BIOS of QEMU and Bochs has one; the other DOSBox machines answer no VESA call).
    Keeper("keeper_vga", "vgaonly", on=BOTH + REAL_BIOS),
    Keeper("keeper_svga_s3", "svga_s3", on=BOTH, picture=False),
    Keeper("keeper_cga", "cga", on=BOTH),
    Keeper("keeper_ega", "ega", on=(DOSBOXX,)),
    # Its controls: the hook installed but idle; one trigger left out each (rows of the trigger
    # table); the switch made before the chained call instead of after it returns, which the
    # BIOS's mode set undoes on every call. Without a switch after a chained mode set, the
    # shim below the keeper finds no call of the keeper's to make its mode sets and its
    # uninstall request in, and no switch to measure. (Bochs runs neither the mode set's nor the
    # VESA mode set's control: see bochs.py.)
    Keeper("control_keeper_idle_vga", "vgaonly", on=BOTH + REAL_BIOS, program="kpnohook",
           control=must_fail("keeper", "stack", "nested", "inside", "pixels")),
    Keeper("control_keeper_idle_cga", "cga", on=BOTH, program="kpnohook",
           control=must_fail("keeper", "nested", "inside", "pixels")),
    Keeper("control_keeper_idle_ega", "ega", on=(DOSBOXX,), program="kpnohook",
           control=must_fail("keeper", "stack", "nested", "inside", "pixels")),
    Keeper("control_keeper_no_mode_set", "vgaonly", on=BOTH + (QEMU,), program="kpnomode",
           picture=False, control=must_fail("keeper", "stack", "nested", "inside")),
    Keeper("control_keeper_no_vesa", "svga_s3", on=BOTH, program="kpnovesa", picture=False,
           control=must_fail("keeper")),
    Keeper("control_keeper_no_vesa_vga", "vgaonly", on=(QEMU,), program="kpnovesa",
           picture=False, control=must_fail("keeper")),
    Keeper("control_keeper_no_font", "vgaonly", on=BOTH + REAL_BIOS, program="kpnofont",
           control=must_fail("keeper")),
    Keeper("control_keeper_early", "vgaonly", on=(DOSBOX, QEMU), program="kpearly",
           control=must_fail("keeper", "nested", "stack", "pixels")),
    # Where the mode set keeps the blink state it finds (DOSBox-X) or is itself caught by the
    # hook (the LGPL VGA BIOS's inner int 10h calls), the screen stays bright; the switch is
    # still found at the wrong depth: inside the chained call's frame, not after it.
    Keeper("control_keeper_early_kept", "vgaonly", on=(DOSBOXX, BOCHS), program="kpearly",
           control=must_fail("stack")),
    Keeper("control_keeper_early_cga", "cga", on=BOTH, program="kpearly",
           control=must_fail("keeper", "nested", "pixels")),
]
