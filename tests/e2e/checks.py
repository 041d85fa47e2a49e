"""What a case demands of an emulator's run, and where the run differs from the simulated PC.
Each function returns readable failure lines; the suite files them under a check's name."""

import keeper
import paths
import pc
import shared
from report import block_paragraphs, fmt_calls, palette_calls, screen_diff
from start_state import prefill_cell

VGA_INT10_LIMIT = 20  # int 10h calls one run may make on a VGA
# The adapter detection's video BIOS calls (AX, and BL or None where it does not matter): a run
# that ends with the fatal message may make these and no other.
PROBES = [(0x1A00, None), (0x1200, 0x10), (0x3000, None)]


def expectations(case, emu, model, stdout_bytes):
    """What the case's adapter code demands of a harness run ("run")."""
    if case.switch == "fatal":
        return fatal_expectations(case, emu, stdout_bytes)
    if case.switch == "refuse":
        return refused_expectations(case, emu, stdout_bytes)
    fails = []
    for run in range(1, case.runs + 1):
        if run not in emu["runs"]:
            continue
        r = emu["runs"][run]
        if r["exec"]:
            fails.append("run %d: DOS could not run BRIGHTBG.COM, error %d" % (run, r["exec"]))
        if r["status"] != 0:
            fails.append("run %d: exit status %04Xh, not 0" % (run, r["status"]))
        calls = palette_calls(emu["calls"].get(run, []))
        want = [pc.BLINK_SERVICE] if case.switch == "bios" else []
        if calls != want:
            fails.append("run %d: code %d wants AH=10h calls %s, got %s" % (
                run, case.code, fmt_calls(want), fmt_calls(calls)))
        # A DOS may write the warning through int 10h AH=0Eh, inside the program's own DOS
        # call: those calls are the DOS's, not the program's.
        own = r["calls"] - sum(1 for ax, _ in emu["calls"].get(run, [])
                               if ax >> 8 == pc.VIDEO_TELETYPE)
        if pc.is_vga(emu["machine"]) and own > VGA_INT10_LIMIT:
            fails.append("run %d: %d int 10h calls of the program's, more than %d" % (
                run, own, VGA_INT10_LIMIT))
    warned = bool(model["stdout"])
    if warned != (case.switch == "warn"):
        fails.append("model %s the warning" % ("printed" if warned else "did not print"))
    if case.out == "file" and case.switch != "warn" and stdout_bytes:
        fails.append("standard output file not empty: %r" % stdout_bytes)
    if case.switch == "port" and emu["crtmode"] & shared.CGA_MODE_BLINK:
        fails.append("0040:0065h %02Xh still has the blink bit" % emu["crtmode"])
    # A VGA's attribute controller says what the screen does with bit 7: after the BIOS switch
    # it is intensity (mode register bit 3 clear), and a warning leaves it blinking.
    if pc.is_vga(emu["machine"]) and emu.get("acmode") is not None:
        blinks = bool(emu["acmode"] & pc.AC_BLINK_ENABLE)
        if blinks != (case.switch != "bios"):
            fails.append("attribute mode register %02Xh: bit 3 %s after code %d" % (
                emu["acmode"], "set" if blinks else "clear", case.code))
    return fails


def fatal_expectations(case, emu, stdout_bytes):
    """A run that must end at once with the fatal message: status, calls, standard output."""
    fails = []
    for run in range(1, case.runs + 1):
        r = emu["runs"].get(run)
        if r is None:
            continue
        if r["exec"]:
            fails.append("run %d: DOS could not run BRIGHTBG.COM, error %d" % (run, r["exec"]))
        if r["status"] != pc.EXIT_NO_ADAPTER:
            fails.append("run %d: exit status %04Xh, not %04Xh" % (
                run, r["status"], pc.EXIT_NO_ADAPTER))
        # A DOS may write console output through int 10h AH=0Eh, inside the program's own DOS
        # call; those calls must carry the message and nothing else.
        teletype = b""
        for ax, bx in emu["calls"].get(run, []):
            if (ax, None) in PROBES or (ax, bx & 0xFF) in PROBES:
                continue
            if ax >> 8 == pc.VIDEO_TELETYPE and case.out == "con":
                teletype += bytes([ax & 0xFF])
                continue
            fails.append("run %d: video BIOS call AX=%04X BX=%04X beyond the probes" % (
                run, ax, bx))
        if teletype and teletype != pc.NO_ADAPTER:
            fails.append("run %d: console output through int 10h %r, not %r" % (
                run, teletype, pc.NO_ADAPTER))
    if case.out == "file" and stdout_bytes != pc.NO_ADAPTER:
        fails.append("standard output file %r, not %r" % (stdout_bytes, pc.NO_ADAPTER))
    return fails


def refused_expectations(case, emu, stdout_bytes):
    """A run in a graphics mode: status 3 and its message, and no switch (the screen and
    0040:0065h left alone are intact()'s part)."""
    fails = []
    for run in range(1, case.runs + 1):
        r = emu["runs"].get(run)
        if r is None:
            continue
        if r["status"] != pc.EXIT_NOT_TEXT_MODE:
            fails.append("run %d: exit status %04Xh, not %04Xh" % (
                run, r["status"], pc.EXIT_NOT_TEXT_MODE))
        calls = palette_calls(emu["calls"].get(run, []))
        if calls:
            fails.append("run %d: AH=10h calls %s in a graphics mode" % (run, fmt_calls(calls)))
    if case.out == "file" and stdout_bytes != pc.NOT_TEXT_MODE * case.runs:
        fails.append("standard output file %r, not %r" % (stdout_bytes, pc.NOT_TEXT_MODE))
    return fails


def differential(case, emu, model, stdout_bytes, waived=frozenset()):
    """Where the emulator's report and the model's result differ ("model"); the fields in
    waived are an emulator's known limits and not compared."""
    fails = []
    for run in range(1, case.runs + 1):
        e = emu["runs"].get(run)
        m = model["runs"].get(run)
        if e is None:
            fails.append("run %d: no result from the emulator" % run)
            continue
        if e["status"] != m["status"]:
            fails.append("run %d: exit status %04Xh, model %04Xh" % (run, e["status"], m["status"]))
        ec = palette_calls(emu["calls"].get(run, []))
        mc = palette_calls(model["calls"].get(run, []))
        if ec != mc:
            fails.append("run %d: video BIOS AH=10h calls %s, model %s" % (
                run, fmt_calls(ec), fmt_calls(mc)))
    if emu.get("start") != model.get("start"):
        fails.append("start state %s, model %s: the set-up left another screen than the case "
                     "says" % (fmt_start(emu.get("start")), fmt_start(model.get("start"))))
    for key, what, shown in (("mode", "video mode", "%02Xh"), ("cols", "columns", "%d"),
                             ("rows", "rows", "%d"), ("cursor", "cursor row, column", "%s"),
                             ("crtmode", "0040:0065h", "%02Xh")):
        if key in waived:
            continue
        if emu.get(key) != model.get(key):
            fails.append(("%s " + shown + ", model " + shown) % (
                what, emu.get(key), model.get(key)))
    refused = case.switch == "refuse"  # no text screen: nothing to compare cell by cell
    if (pc.is_vga(emu["machine"]) and emu.get("acmode") is not None and "acmode" not in waived
            and not refused):
        blink = 1 if emu["acmode"] & pc.AC_BLINK_ENABLE else 0
        if blink != model["blink"]:
            fails.append("attribute mode register %02Xh (blink %d), model blink %d" % (
                emu["acmode"], blink, model["blink"]))
    if case.out == "file" and stdout_bytes != model["stdout"]:
        fails.append("standard output file %r, model %r" % (stdout_bytes, model["stdout"]))
    # A runner that is the program's DOS (the boot-disk loader) reports handles 1 and 2 itself.
    if "stdout" in emu and emu["stdout"] != model["stdout"]:
        fails.append("handle 1 got %r, model %r" % (emu["stdout"], model["stdout"]))
    if emu.get("stderr"):
        fails.append("handle 2 got %r" % emu["stderr"])
    if not refused:
        fails += screen_diff(emu, model)
    return fails


# What a run may change in the BIOS data area: the cursor of page 0, what the BIOS's timer
# interrupt counts (the diskette motor's status and time-out, which a boot disk leaves running,
# and the tick count), and, where the program switches, the BIOS copy of the CGA mode control
# register (the program keeps it in step on a CGA, the BIOS on an EGA or VGA).
BDA_CURSOR = {0x50, 0x51}
BDA_TIMER = {0x3F, 0x40} | set(range(0x6C, 0x71))
# DOS's EXEC sets int 22h, the terminate address, to the parent's return point, and leaves it.
DOS_TERMINATE_VECTOR = 0x22


def intact(case, emu):
    """What every run must leave as it was ("intact"): the BIOS data area, the interrupt
    vectors, the graphics controller's index register, DOS's chain of memory control blocks, and
    the video memory outside the window and the places the adapter shows it again (in a
    graphics mode, all of it)."""
    changed = emu.get("changed")
    if changed is None:
        return ["no record of what the runs changed"]
    fails = []
    allowed = BDA_CURSOR | BDA_TIMER
    if case.switch in ("bios", "port"):
        allowed.add(shared.BDA_CRT_MODE_SET)
    bda = [o for o in changed.get("bda", []) if o not in allowed]
    if bda:
        fails.append("BIOS data area changed at %s" % ", ".join("0040:%04Xh" % o for o in bda))
    allowed_vectors = {DOS_TERMINATE_VECTOR}
    if stays_resident(case):
        allowed_vectors.add(keeper.MULTIPLEX_INTERRUPT)  # its installation check stays hooked
    vectors = [v for v in changed.get("vectors", []) if v not in allowed_vectors]
    if vectors:
        fails.append("interrupt vectors changed: %s" % ", ".join("%02Xh" % v for v in vectors))
    video = changed.get("video")
    if video:
        fails.append("video memory changed %s, in the 1 KB blocks at %s" % (
            "in a graphics mode" if case.switch == "refuse" else "outside the visible window",
            ", ".join("%04X:0000h" % s for s in video)))
    if changed.get("ports"):
        fails.append("the graphics controller's index register (%s) is not as it was" % (
            ", ".join("%03Xh" % p for p in changed["ports"])))
    if emu.get("arena") == 0:
        fails.append("DOS's chain of memory control blocks is broken")
    return fails


def fmt_start(start):
    if start is None:
        return "none"
    return "mode %02Xh, %dx%d, cursor %d,%d" % (
        start["mode"], start["cols"], start["rows"], start["row"], start["col"])


# The top of the program's segment, PSP:FFFAh-FFFFh: where a DOS that starts every .COM with
# SP=FFFEh stores the zero word and, below it, the far return of its loader before the program
# runs. An emulator that does so outside a small block waives "stack_top": those bytes of the
# guard above are not the program's.
SEGMENT_TOP_STACK = range(0xFFFA, 0x10000)


def stays_resident(case):
    """Whether the case's program ends resident in its block: the keeper, in a block that holds
    it."""
    return case.program in paths.KEEPER_MAPS and case.memory == "fits"


def words_changed(before, after):
    """How many bytes differ between two little-endian words."""
    return ((before ^ after) & 0xFF != 0) + ((before ^ after) >> 8 != 0)


def memory(case, emu, stdout_bytes, waived=frozenset()):
    """The guard memory and headers around the program's block ("memory"), and for a refused
    run, what the refusal must show and leave alone."""
    m = emu.get("memory")
    if m is None:
        return ["no memory report: the harness could not set up a block of %d paragraphs" %
                block_paragraphs(case)]
    fails = []
    if m["name"] != pc.PROGRAM_NAME:
        fails.append("the harness's block of %d paragraphs names %r, not the program: DOS ran "
                     "it elsewhere" % (m["paragraphs"], m["name"]))
    if m["below"]:
        fails.append("%d bytes of the guard below the block changed" % m["below"])
    above = m["above"]
    if ("stack_top" in waived and m["first"] in SEGMENT_TOP_STACK
            and m["last"] in SEGMENT_TOP_STACK):
        above = max(0, above - len(SEGMENT_TOP_STACK))
    if above:
        fails.append("%d bytes of the guard above the block changed, PSP:%04Xh-%04Xh" % (
            m["above"], m["first"], m["last"]))
    # What DOS must leave in the block's MCB: free and as big as before once the program has
    # ended, or the program's PSP and its resident size once the keeper has stayed resident.
    if stays_resident(case):
        owner, kept = m["block"], keeper.resident_paragraphs(paths.KEEPER_MAPS[case.program])
    else:
        owner, kept = 0, m["paragraphs"]
    if (m["owner"], m["kept"]) != (owner, kept):
        fails.append("the block's MCB has owner %04Xh and %d paragraphs after the run, not %04Xh "
                     "and %d" % (m["owner"], m["kept"], owner, kept))
    headers = m["headers"] - words_changed(0, owner) - words_changed(m["paragraphs"], kept)
    if headers:
        fails.append("%d bytes of the memory control blocks around the block changed" % headers)
    if not m["arena"]:
        fails.append("DOS's chain of memory control blocks is broken")
    if case.memory == "short":
        fails += refusal(emu, stdout_bytes, keeper.NOT_ENOUGH_MEMORY
                         if case.program in paths.KEEPER_MAPS else pc.NOT_ENOUGH_MEMORY)
    return fails


def refusal(emu, stdout_bytes, message):
    """A run refused for want of memory: its status and the startup's message as the build prints
    it, and no video BIOS call and no screen cell changed."""
    fails = []
    run = emu["runs"].get(1)
    want = pc.EXIT_NO_MEMORY  # int 21h AH=4Dh: AH 0 (a normal end), AL the exit status
    if run is None or run["status"] != want:
        fails.append("exit status %s, not %04Xh" % (
            "none" if run is None else "%04Xh" % run["status"], want))
    if run is not None and run["calls"]:
        fails.append("%d int 10h calls in a refused run" % run["calls"])
    if stdout_bytes != message:
        fails.append("standard output %r, not %r" % (stdout_bytes, message))
    cols = emu.get("cols", 0)
    changed = [(row, col) for row, cells in sorted(emu["screen"].items())
               for col, cell in enumerate(cells) if cell != prefill_cell(row * cols + col)]
    if changed:
        fails.append("a refused run changed the screen, first at row %d col %d" % changed[0])
    return fails


def direct_status(case, status, shown):
    if status is None:
        return ["the exit status was not recorded"]
    if status != case.status:
        return ["exit status %s, not %d" % (shown, case.status)]
    return []


def direct_stdout(case, stdout_bytes):
    if stdout_bytes is None:
        return ["%s was not written" % "the standard output file"]
    if stdout_bytes != case.stdout:
        return ["standard output %r, not %r" % (stdout_bytes, case.stdout)]
    return []
