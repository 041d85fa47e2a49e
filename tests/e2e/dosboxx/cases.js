// The DOSBox-X cases: machine, CPU, program build, standard output target and what must be seen.
"use strict";

// What the program prints, byte for byte, as DOS writes it ("\n" becomes CR LF).
const REFUSAL = "BRIGHTBG:  Requires an 80386 or later processor\r\n";
const NO_ADAPTER = "BRIGHTBG:  No graphics adapter detected, gdriver = -2\r\n";

// The six sample lines from the top of a cleared screen: attribute and visible length. Line 1
// also blanks the rest of its row in its attribute.
const SAMPLE_LINES = [
  { attribute: 0x2f, length: 54 },
  { attribute: 0x1e, length: 47 },
  { attribute: 0x4a, length: 52 },
  { attribute: 0xa5, length: 49 },
  { attribute: 0x9e, length: 47 },
  { attribute: 0xce, length: 46 },
];

// Character cell in the emulator's frame, per machine: a frame of another size means the
// machine is not the one asked for.
const CELL = {
  vgaonly: { width: 9, height: 16 },
  ega: { width: 8, height: 14 },
  cga: { width: 8, height: 16 },
};

// The adapter detection's video BIOS calls (AX, and BL where it matters): a run that ends with
// the fatal message may make these and no other.
const PROBES = [[0x1a00, null], [0x1200, 0x10], [0x3000, null]];

// Cases run straight from the autoexec:
// program: build/BRIGHTBG.COM, or a control build from build/dosboxx/ (noguard: no pre-386
//   refusal; noswitch: the intensity switch left out).
// stdout: "file" (redirected to OUT.TXT), "nul" or "console".
// expect.status, expect.stdout (exact bytes of OUT.TXT), expect.pixels (lines 1-6 on a cleared
//   screen, in the colours their attributes name with bit 7 as a bright background).
// control: the check, or list of checks, that must fail, which proves they can ("time-out",
//   "pixels"); no other may.
//
// Cases run under build/HARNESS.COM and compared with the simulated PC by the DOSBox runner's
// comparisons (tests/e2e/run_dosbox.py):
// harness: the name of a case in that runner's table, run the same way here as a cross-check
//   of the two emulators, or a case of its own: machine, adapter code (the switch follows from
//   it; -2 is the fatal message) and start state as that table has them.
// model: the simulated adapter for a machine the DOSBox runner has none for.
// stdout, probes: for code -2, the exact standard output and the only video BIOS calls allowed.
// program, control: as above, with the checks "run" (what the adapter code demands of the run)
//   and "model" (the comparison with the simulated PC).
const CASES = [
  { name: "guard-8086", machine: "vgaonly", cputype: "8086", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 1, stdout: REFUSAL } },
  { name: "guard-286", machine: "vgaonly", cputype: "286", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 1, stdout: REFUSAL } },
  { name: "guard-386", machine: "vgaonly", cputype: "386", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 0, stdout: "" } },
  { name: "control-noguard-8086", machine: "vgaonly", cputype: "8086", program: "noguard",
    stdout: "file", expect: { status: 1, stdout: REFUSAL }, control: "time-out" },
  { name: "noguard-386", machine: "vgaonly", cputype: "386", program: "noguard",
    stdout: "file", expect: { status: 0, stdout: "" } },
  { name: "mda-fatal", machine: "mda", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 8, stdout: NO_ADAPTER } },
  { name: "pixels-vgaonly", machine: "vgaonly", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 0, stdout: "", pixels: true } },
  { name: "pixels-ega", machine: "ega", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 0, stdout: "", pixels: true } },
  { name: "pixels-cga", machine: "cga", program: "BRIGHTBG.COM",
    stdout: "file", expect: { status: 0, stdout: "", pixels: true } },
  { name: "control-noswitch-vgaonly", machine: "vgaonly", program: "noswitch",
    stdout: "file", expect: { status: 0, stdout: "", pixels: true }, control: "pixels" },
  { name: "control-noswitch-ega", machine: "ega", program: "noswitch",
    stdout: "file", expect: { status: 0, stdout: "", pixels: true }, control: "pixels" },
  { name: "control-noswitch-cga", machine: "cga", program: "noswitch",
    stdout: "file", expect: { status: 0, stdout: "", pixels: true }, control: "pixels" },
  { name: "harness-mda-file", model: "mda", stdout: NO_ADAPTER, probes: PROBES,
    harness: { machine: "mda", code: -2, mode: 7, out: "file" } },
  { name: "harness-mda-console", model: "mda", stdout: NO_ADAPTER, probes: PROBES,
    harness: { machine: "mda", code: -2, mode: 7, out: "con" } },
  { name: "harness-mcga", model: "mcga", harness: { machine: "mcga", code: 2 } },
  { name: "harness-ega", harness: "ega" },
  { name: "harness-ega200", model: "ega200",
    harness: { machine: "ega200", code: 4 } },
  { name: "harness-cga", harness: "cga" },
  { name: "harness-hercules", harness: "hercules" },
  { name: "harness-vgaonly", harness: "vga" },
  { name: "control-harness-noswitch", harness: "vga", program: "noswitch",
    control: ["run", "model"] },
];

module.exports = { CASES, SAMPLE_LINES, CELL };
