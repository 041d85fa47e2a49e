"""The emulator suite's one case table: every case, the start state it runs from, what it must
show, and the emulators it runs on (each one a driver module in rig/emulators/), in rows of the
rig's kinds of run (rig/kinds.py)."""

import keeper
import pc
from kinds import BOCHS, BOTH, DOSBOX, DOSBOXX, QEMU, REAL_BIOS, Direct, Harness, Keeper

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
