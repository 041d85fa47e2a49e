#!/usr/bin/env python3
"""Plans and checks the harness cases of the DOSBox-X suite with the DOSBox runner's own case
table, report parser, simulated-PC run and comparisons. Reads a JSON request on stdin and
writes a JSON answer on stdout.

  compare.py plan    {"case": ENTRY}                         -> {"machine", "autoexec"}
  compare.py check   {"case": ENTRY, "report", "stdout_b64"} -> {"failures", "notes", "summary"}

ENTRY names a case of the DOSBox runner's table ("harness": "vga") or gives a case of its own
("harness": {"machine": ..., "code": ...}); "model" names the simulated adapter
where the DOSBox runner has none for the machine, "stdout" is the exact standard output a fatal
run must leave, and "probes" the only video BIOS calls it may make (AX, and BL or null)."""

import base64
import dataclasses
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no cache beside the DOSBox runner
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import run_dosbox as dosbox  # noqa: E402

ADAPTER_NONE = -2  # the code after which the program prints the fatal message
EXIT_NO_ADAPTER = 8
VIDEO_TELETYPE = 0x0E  # int 10h AH: write AL at the cursor and move it on


def emulated_case(entry):
    given = entry["harness"]
    if isinstance(given, str):
        found = [c for c in dosbox.CASES if c.name == given]
        if not found:
            raise SystemExit("no case %r in the DOSBox runner's table" % given)
        # The same start state and program; no screenshot here, and none of DOSBox 0.74's
        # limits, which are that emulator's own.
        return dataclasses.replace(found[0], picture=False, limits=[])
    return dosbox.Case(name=entry["name"], **given)


# Machines the DOSBox runner has no signature for, told apart by the harness's probe answers:
# the display combination (AL 1Ah when supported, BL the code), the EGA information call (BL
# unchanged at 10h without an EGA-class BIOS) and the video mode DOS started in.
SIGNATURES = {
    "mda": lambda m: m["dcc_al"] != 0x1A and m["ega_bl"] == 0x10 and m["start_mode"] == 7,
    "mcga": lambda m: m["dcc_al"] == 0x1A and m["dcc_bl"] == 0x0C and m["ega_bl"] == 0x10,
    "ega200": lambda m: m["dcc_al"] != 0x1A and m["ega_bl"] != 0x10 and m["start_mode"] == 3,
}


def signature(machine):
    return dosbox.MACHINE_SIGNATURE.get(machine) or SIGNATURES[machine]


def plan(entry):
    case = emulated_case(entry)
    # The harness's command line; no hold: the session reads the files once DOS is back.
    return {"machine": case.machine, "autoexec": [dosbox.harness_command(case, hold=False)]}


def model_report(entry, case):
    adapter = entry.get("model") or dosbox.MACHINE_ADAPTER[case.machine]
    args = [dosbox.MODEL, adapter, str(case.mode), str(case.rows), str(case.row), str(case.col),
            str(case.runs), case.out]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        return None, "the simulated PC did not run: %s" % (run.stderr.strip() or run.returncode)
    return dosbox.parse_report(run.stdout), None


def fatal_expectations(entry, case, emu, stdout_bytes):
    """A run that must end at once with the fatal message: status, calls, standard output."""
    fails = []
    want = entry["stdout"].encode("latin1")
    probes = [tuple(p) for p in entry["probes"]]
    for run in range(1, case.runs + 1):
        r = emu["runs"].get(run)
        if r is None:
            continue
        if r["exec"]:
            fails.append("run %d: DOS could not run BRIGHTBG.COM, error %d" % (run, r["exec"]))
        if r["status"] != EXIT_NO_ADAPTER:
            fails.append("run %d: exit status %04Xh, not %04Xh" % (run, r["status"],
                                                                  EXIT_NO_ADAPTER))
        # DOSBox-X's DOS writes console output through int 10h AH=0Eh, inside the program's
        # own DOS call; those calls must carry the message and nothing else.
        teletype = b""
        for ax, bx in emu["calls"].get(run, []):
            if (ax, None) in probes or (ax, bx & 0xFF) in probes:
                continue
            if ax >> 8 == VIDEO_TELETYPE and case.out == "con":
                teletype += bytes([ax & 0xFF])
                continue
            fails.append("run %d: video BIOS call AX=%04X BX=%04X beyond the probes" % (
                run, ax, bx))
        if teletype and teletype != want:
            fails.append("run %d: console output through int 10h %r, not %r" % (
                run, teletype, want))
    if case.out == "file" and stdout_bytes != want:
        fails.append("standard output file %r, not %r" % (stdout_bytes, want))
    return fails


def check(entry, report, stdout_bytes):
    """Failures as [check, text]: "machine" (not the machine asked for), "run" (what the
    adapter code demands of the run) and "model" (differences from the simulated PC)."""
    case = emulated_case(entry)
    emu = dosbox.parse_report(report)
    fails = []
    if emu["machine"] is None or not signature(case.machine)(emu["machine"]):
        fails.append(["machine", "DOSBox-X did not run machine=%s: %s" % (case.machine,
                                                                         emu["machine"])])
    if case.code == ADAPTER_NONE:
        fails += [["run", f] for f in fatal_expectations(entry, case, emu, stdout_bytes)]
    answer = {"failures": fails, "notes": [], "summary": dosbox.summary(case, emu)}
    model, error = model_report(entry, case)
    if error:
        fails.append(["model", error])
        return answer
    if case.code != ADAPTER_NONE:
        fails += [["run", f] for f in dosbox.expectations(case, emu, model, stdout_bytes)]
    fails += [["model", f] for f in dosbox.differential(case, emu, model, stdout_bytes)]
    return answer


def main():
    request = json.load(sys.stdin)
    if sys.argv[1:] == ["plan"]:
        answer = plan(request["case"])
    elif sys.argv[1:] == ["check"]:
        answer = check(request["case"], request["report"],
                       base64.b64decode(request["stdout_b64"]))
    else:
        raise SystemExit(__doc__)
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
