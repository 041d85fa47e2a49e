#!/usr/bin/env python3
"""Runs the boot-disk cases on QEMU (standard VGA and Cirrus, 486 and Pentium) and on Bochs,
compares each report with the simulated PC's prediction for the same start state, checks the
colours in Bochs's screenshots, and prints one line a case and emulator."""

import argparse
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import bootdisk  # noqa: E402
import run_dosbox  # noqa: E402
from bootdisk import Start  # noqa: E402

# The control build that leaves the switch out, wherever the DOS build puts it.
NOSWITCH = [os.path.join(bootdisk.BUILD, "dos", "noswitch.com"),
            os.path.join(bootdisk.BUILD, "dosboxx", "noswitch.com")]
BLINK_SHOTS = (0, 0.3, 0.6, 0.9)  # seconds apart: the control's pictures, to see blinking
SAMPLE_LINES = 6  # the program's sample lines, the last three with attribute bit 7
BRIGHT_SAMPLES = range(3, 6)

# Both BIOSes leave 0040:0065h at 00h after a mode set and AX=1003h keeps it so; the simulated
# PC keeps DOSBox's 29h there and clears bit 5 with the switch.
LIMIT_BDA_CRT_MODE = ("0040:0065h is 00h after every mode set on SeaVGABIOS and the LGPL VGA "
                      "BIOS, and AX=1003h leaves it alone: it is not compared with the model")


@dataclass
class BootCase:
    name: str
    code: int  # adapter code the detection must report, shown by how the run switches
    start: Start = field(default_factory=Start)
    picture: bool = False  # on Bochs: lines 1-3 on dark, 4-6 on bright backgrounds
    control: bool = False  # the no-switch build: the register (and picture) check must fail
    emulators: list = None  # where it runs; None: everywhere

    def dosbox_case(self):
        """The same case in run_dosbox's terms, for its comparison functions."""
        s = self.start
        return run_dosbox.Case(self.name, "vgaonly", self.code, mode=s.mode, rows=s.rows,
                               row=s.row, col=s.col, out=s.out, picture=self.picture,
                               control=self.control)


EMULATORS = ["qemu-%s-%s" % (vga, cpu) for vga in bootdisk.QEMU_VGA for cpu in bootdisk.QEMU_CPU]
EMULATORS.append("bochs")

CASES = [
    BootCase("mode3_top", 9, picture=True),
    BootCase("mode3_last_rows_scroll", 9, Start(row=22), picture=True),
    BootCase("mode3_mid_row", 9, Start(row=4, col=30)),
    BootCase("mode3_50_rows_scroll", 9, Start(rows=50, row=46), picture=True),
    BootCase("mode1_40_columns", 9, Start(mode=1), picture=True),
    BootCase("mode3_stdout_file", 9, Start(out="file")),
    BootCase("mode7_stdout_device", 5, Start(mode=7)),
    BootCase("mode7_stdout_file", 5, Start(mode=7, out="file")),
    # The warning on the bottom row: the BIOS teletype scrolls. The LGPL VGA BIOS fills the new
    # row with the attribute under the cursor, as IBM's BIOS does; SeaVGABIOS, DOSBox and the
    # simulated PC with 07h. The program does not choose the fill, so Bochs is left out.
    BootCase("mode7_bottom_scroll", 5, Start(mode=7, row=23),
             emulators=[e for e in EMULATORS if e != "bochs"]),
    BootCase("mode3_with_arguments", 9, Start(tail=b" /? /X VGA 80 43")),
    BootCase("control_no_switch", 9, picture=True, control=True),
]



def run(emulator, case, program):
    """The emulator's run of the case; Bochs takes screenshots where the case has a picture."""
    if emulator == "bochs":
        times = (BLINK_SHOTS if case.control else (0,)) if case.picture else ()
        return bootdisk.run_bochs(case.start, program, picture_times=times)
    _, vga, cpu = emulator.split("-")
    return bootdisk.run_qemu(case.start, program, vga, cpu)


def model_report(case):
    s = case.start
    return run_dosbox.parse_report(run_dosbox.subprocess.run(
        [run_dosbox.MODEL, "vga", str(s.mode), str(s.rows), str(s.row), str(s.col), "1", s.out],
        capture_output=True, text=True, check=True).stdout)


def sample_rows(emu):
    """Screen rows of the six sample lines, found by their attributes."""
    rows = []
    for attr in run_dosbox.SAMPLE_ATTRS:
        found = [r for r, cells in sorted(emu["screen"].items())
                 if cells[run_dosbox.SAMPLE_COLUMN] == (attr << 8 | run_dosbox.SPACE)]
        rows.append(found[0] if found else None)
    return rows


def blinking_seen(emu, pictures):
    """Whether the bright sample lines change between the pictures: the foreground blinking."""
    rows = [r for i, r in enumerate(sample_rows(emu)) if i in BRIGHT_SAMPLES and r is not None]
    strips = set()
    for ppm in pictures:
        width, height, pixels = run_dosbox.read_ppm(ppm)
        line = width * 3 * height // emu["rows"]
        strips.add(b"".join(pixels[r * line:(r + 1) * line] for r in rows))
    return len(strips) > 1


def check(emulator, case, programs):
    """Failures and notes of one case on one emulator."""
    dcase = case.dosbox_case()
    model = model_report(case)
    try:
        result = run(emulator, case, programs["control" if case.control else "program"])
    except bootdisk.BootdiskError as e:
        return [str(e)], [], None
    emu = run_dosbox.parse_report(result.report)
    notes = ["%.2f s to the report" % result.seconds]
    fails = []
    if emu["machine"] is None or not run_dosbox.is_vga(emu["machine"]):
        fails.append("not a VGA: %s" % (emu["machine"] and emu["machine"]["line"]))
    stdout_bytes = emu.get("stdout", b"")
    # The BIOS's copy of the CGA mode register is not the model's here: compared as equal.
    if emu.get("crtmode") != model.get("crtmode"):
        notes.append("0040:0065h %02Xh, model %02Xh: not compared" % (
            emu["crtmode"], model["crtmode"]))
        emu["crtmode"] = model["crtmode"]
    found = (run_dosbox.expectations(dcase, emu, model, stdout_bytes)
             + run_dosbox.differential(dcase, emu, model, stdout_bytes))
    if stdout_bytes != model["stdout"]:
        found.append("handle 1 got %r, model %r" % (stdout_bytes, model["stdout"]))
    stderr = [l for l in result.report.splitlines() if l.startswith("stderr")]
    if stderr != ["stderr"]:
        found.append("bytes on handle 2: %s" % stderr)
    picture = []
    if result.pictures:
        picture = run_dosbox.picture_check(dcase, emu, result.pictures[0])
    if case.control:
        register = [f for f in found if f.startswith("attribute mode register")]
        if not register:
            fails.append("the register check passed although the switch was left out")
        else:
            notes.append("register check failed, as it must: " + register[0])
        if result.pictures:
            if not picture:
                fails.append("the picture check passed although the switch was left out")
            else:
                notes.append("picture check failed, as it must: " + picture[0])
            notes.append("blinking drawn: %s" % (
                "yes, the bright lines change between pictures"
                if blinking_seen(emu, result.pictures) else "not seen in %d pictures" % len(
                    result.pictures)))
    else:
        fails += found + picture
        if result.pictures:
            notes.append("picture checked")
    for ppm in result.pictures:
        os.remove(ppm)
    return fails, notes, emu


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("names", nargs="*", help="run only these cases")
    parser.add_argument("--emulator", action="append", choices=EMULATORS,
                        help="run only on these (default: all)")
    parser.add_argument("-j", "--jobs", type=int, default=min(4, len(os.sched_getaffinity(0))))
    parser.add_argument("--program", default=bootdisk.PROGRAM)
    parser.add_argument("-v", "--verbose", action="store_true", help="print the notes too")
    args = parser.parse_args()
    control = next((p for p in NOSWITCH if os.path.exists(p)), None)
    for path in (args.program, bootdisk.LOADER, run_dosbox.MODEL, control):
        if path is None or not os.path.exists(path):
            print("missing %s: run make first" % (path or "noswitch.com"))
            return 2
    programs = {"program": args.program, "control": control}
    cases = [c for c in CASES if not args.names or c.name in args.names]
    runs = [(e, c) for c in cases for e in (args.emulator or EMULATORS)
            if c.emulators is None or e in c.emulators]
    start = time.time()
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda ec: (ec, check(ec[0], ec[1], programs)), runs))
    passed = failed = 0
    for (emulator, case), (fails, notes, emu) in results:
        ok = not fails
        passed += ok
        failed += not ok
        calls = emu and emu["runs"].get(1, {}).get("calls")
        print("%-4s %-24s %-19s code %d, int 10h calls %s" % (
            "PASS" if ok else "FAIL", case.name, emulator, case.code, calls))
        for line in (notes if args.verbose or case.control else []) + fails:
            print("       " + line)
    print("known limit: " + LIMIT_BDA_CRT_MODE)
    print("boot-disk cases took %.1f s" % (time.time() - start))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
