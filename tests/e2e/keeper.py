"""The keeper's emulator cases: KEEPCHK.COM's report (tests/e2e/keeper_check.cpp) parsed, and
what it must show of BRIGHTKP.COM. Exit statuses and messages come from the keeper's own sources,
so that each is written once."""

import ast
import os
import re

import checks
import paths
import pc

CHECKER = os.path.join(paths.DOS_BUILD, "KEEPCHK.COM")
KEEPER_NAME = "BRIGHTKP.COM"  # as KEEPCHK.COM runs it
TSR = 3  # DOS's termination type (AH of int 21h AH=4Dh) of a program that stays resident
AC_BLINK_ENABLE = pc.AC_BLINK_ENABLE

# Blinking (True) or bright after each of KEEPCHK.COM's steps: mode 3, mode 1, mode 3 with the
# no-clear bit, the program's own AX=1003h BL=1, a call that is no mode set, mode 3 again.
STEP_BLINKS = [False, False, False, True, True, False]


def _source(path):
    with open(os.path.join(paths.ROOT, path)) as f:
        return f.read()


def statuses():
    """{name: value} of the EXIT_ constants in keeper/keeper.hpp."""
    return {m.group(1): int(m.group(2)) for m in re.finditer(
        r"const uint8_t (EXIT_\w+) = (\d+);", _source("keeper/keeper.hpp"))}


def message(name, source="keeper/keeper.cpp"):
    """A message of the keeper's (or the shared switch's) source as DOS writes it, "\\n" as
    CR LF."""
    m = re.search(r'static const char %s\[\] =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);' % name,
                  _source(source))
    text = "".join(ast.literal_eval(s) for s in re.findall(r'"(?:[^"\\]|\\.)*"', m.group(1)))
    return text.replace("\n", "\r\n").encode("ascii")


def _renamed(text):
    """A message of the startup BRIGHTBG and the keeper share, as the keeper prints it."""
    return text.replace(b"BRIGHTBG:", b"BRIGHTKP:")


# What the keeper prints where it does not install, as a run straight from DOS must show it.
REFUSAL = _renamed(pc.REFUSAL)
NOT_ENOUGH_MEMORY = _renamed(pc.NOT_ENOUGH_MEMORY)  # a block too small for it, under the harness
NO_ADAPTER = message("NO_ADAPTER").replace(b"%d", str(pc.ADAPTER_NONE).encode())
NOT_SWITCHED = message("NOT_SWITCHED")  # on an adapter BRIGHTBG only warns on
# The vector of the multiplex interrupt, which the keeper hooks for its installation check.
MULTIPLEX_INTERRUPT = int(re.search(r"PC_CONST\(\w+, MULTIPLEX_INTERRUPT, (0x[0-9A-Fa-f]+)\)",
                                    _source("platform/pc.h")).group(1), 16)


def map_symbol(link_map, name):
    """A symbol's value in a link map, whether the map lists it as "VALUE NAME" or as an
    assignment "VALUE NAME = ..." of the linker script."""
    with open(link_map) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and fields[1] == name:
                return int(fields[0], 16)
    raise RuntimeError("no %s in %s" % (name, link_map))


def resident_paragraphs(link_map):
    return map_symbol(link_map, "__resident_paragraphs")


CHECKER_NAME = "KEEPCHK.COM"


def checker_arguments(link_map, hold):
    """KEEPCHK.COM's arguments: hold, and where the keeper's own stack is."""
    return "%d %d %d" % (int(hold), map_symbol(link_map, "keeper_stack_top"),
                         map_symbol(link_map, "KEEPER_STACK_SIZE"))


def checker_command(link_map, hold):
    """KEEPCHK.COM's command line."""
    return "%s %s" % (CHECKER_NAME, checker_arguments(link_map, hold))


# The most the hook may add to an int 10h call's depth on the caller's stack: its decision,
# 12 bytes of saved registers, a 4-byte return address and the 4 bytes the compiled decision
# saves, above the call's own return frame; the chained call's frame (6) lies within that.
HOOK_DEPTH_LIMIT = 22
REGISTER_NAMES = ["EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "FLAGS", "DS", "ES"]


def parse(text):
    r = {"exec": {}, "vectors": {}, "free": {}, "mcb": {}, "steps": [], "repeat": None,
         "screen": {}, "machine": None}
    for line in text.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "exec":
            r["exec"][f[1]] = {"error": int(f[3]), "status": int(f[5], 16)}
        elif f[0] == "vectors":
            r["vectors"][f[1]] = (f[2], f[3])
        elif f[0] == "free":
            r["free"][f[1]] = int(f[2], 16)
        elif f[0] == "mcb":
            r["mcb"].setdefault(f[1], []).append(
                {"segment": int(f[2], 16), "owner": int(f[3], 16), "size": int(f[4], 16),
                 "name": f[5]})
        elif f[0] == "step":
            v = dict(zip(f[3::2], f[4::2]))
            r["steps"].append({"ax": int(f[1], 16), "bx": int(f[2], 16),
                               **{k: int(v[k], 16) for k in ("mode", "ac", "crt")}})
        elif f[0] == "depth":
            v = dict(zip(f[2::2], f[3::2]))
            r.setdefault("depth", {})[int(f[1], 16)] = {k: int(x) for k, x in v.items()}
        elif f[0] == "registers":
            r.setdefault("registers", {}).setdefault(f[1], {})[int(f[2], 16)] = f[3:]
        elif f[0] == "ownstack":
            r["ownstack"] = int(f[1])
        elif f[0] == "repeat":
            v = dict(zip(f[1::2], f[2::2]))
            r["repeat"] = {k: int(x) for k, x in v.items()}
        elif f[0] == "repeat-bda":
            r["repeat_bda"] = [int(x, 16) for x in f[1:]]
        elif f[0] == "handles":
            r["handles"] = [int(x, 16) for x in f[1:]]
    import report  # the shared lines: machine, cols, rows, row
    shared = report.parse_report(text)
    for key in ("machine", "screen", "cols", "rows"):
        r[key] = shared.get(key)
    return r


def blinks(emu, step, ega_bios):
    """Whether attribute bit 7 blinks after a step: the attribute controller's bit 3 on an
    EGA-class BIOS, the BIOS copy of the CGA register's bit 5 elsewhere."""
    return bool(step["ac"] & AC_BLINK_ENABLE) if ega_bios else bool(step["crt"] & pc.CGA_MODE_BLINK)


def chain(blocks):
    """A chain as DOS keeps it; a free block's name is whatever its last owner left."""
    return [(b["segment"], b["owner"], b["size"]) for b in blocks]


def check_steps(case, emu, waived):
    """The hook at work ("keeper"): bright after each mode set, blinking where the program asked
    for it, and 50 mode sets that change nothing else."""
    fails = []
    ega_bios = pc.has_ega_bios(emu["machine"])
    if "ac" in waived:
        ega_bios = False
    steps = emu["steps"]
    if len(steps) != len(STEP_BLINKS) + 1:
        return ["%d steps reported, not %d" % (len(steps), len(STEP_BLINKS) + 1)]
    for step, want in zip(steps, STEP_BLINKS + [False]):
        got = blinks(emu, step, ega_bios)
        if got != want:
            fails.append("after AX=%04Xh BX=%04Xh (mode %02Xh): %s, not %s (ac %02Xh, "
                         "0040:0065h %02Xh)" % (step["ax"], step["bx"], step["mode"],
                                                "blinking" if got else "bright",
                                                "blinking" if want else "bright",
                                                step["ac"], step["crt"]))
    rep = emu["repeat"] or {}
    for key, what in (("ivt", "interrupt vector bytes"), ("memory", "changes to the MCB chain")):
        if rep.get(key, 1):
            fails.append("%d mode sets in a row: %s %s" % (rep.get("count", 0), rep.get(key),
                                                           what))
    # The BIOS data bytes the mode sets changed, but the timer's and the diskette motor's, which
    # change by themselves (checks.BDA_TIMER, as for the harness's runs).
    changed = emu.get("repeat_bda")
    if changed is None:
        fails.append("no record of the BIOS data area after the mode sets in a row")
    elif any(o not in checks.BDA_TIMER for o in changed):
        fails.append("%d mode sets in a row changed the BIOS data area at %s" % (
            rep.get("count", 0), ", ".join("0040:%04Xh" % o for o in changed
                                           if o not in checks.BDA_TIMER)))
    return fails


def check_stack(case, emu, link_map):
    """The hook's stack and registers ("stack"): on the caller's stack no more than
    HOOK_DEPTH_LIMIT bytes above what the BIOS needs, its own stack used with room left, and
    every register and flag handed back as the BIOS hands them back without the hook."""
    fails = []
    for ax, d in sorted(emu.get("depth", {}).items()):
        if d["installed"] > d["before"] + HOOK_DEPTH_LIMIT:
            fails.append("int 10h AX=%04Xh reaches %d bytes into the caller's stack under the "
                         "hook, %d without it: more than %d added" % (
                             ax, d["installed"], d["before"], HOOK_DEPTH_LIMIT))
    if "depth" not in emu:
        fails.append("no stack depth reported")
    regs = emu.get("registers", {})
    if not regs.get("before"):
        fails.append("no registers reported")
    for ax, before in sorted(regs.get("before", {}).items()):
        after = regs.get("installed", {}).get(ax)
        if after != before:
            differ = [(n, a, b) for n, a, b in zip(REGISTER_NAMES, after or [], before)
                      if a != b]
            fails.append("int 10h AX=%04Xh hands back %s under the hook, %s without it" % (
                ax, " ".join("%s=%s" % (n, a) for n, a, _ in differ),
                " ".join("%s=%s" % (n, b) for n, _, b in differ)))
    size = map_symbol(link_map, "KEEPER_STACK_SIZE")
    if emu.get("ownstack", size) >= size:
        fails.append("the hook's own stack used %s of its %d bytes" % (emu.get("ownstack"), size))
    return fails


HANDLE_CLOSED = 0xFF  # a closed handle in a PSP's handle table


def check_install(case, emu, link_map):
    """The install and the second one ("install"): status, both vectors taken, the resident
    block exactly the size the link map gives, the environment freed and every handle closed;
    the second refused."""
    st = statuses()
    fails = []
    ex = emu["exec"]
    inst = ex.get("install")
    if not inst or inst["error"] or inst["status"] != (TSR << 8 | st["EXIT_INSTALLED"]):
        fails.append("install: %s, not status %04Xh" % (inst, TSR << 8))
    before, installed = emu["vectors"].get("before"), emu["vectors"].get("installed")
    if not installed or before is None or installed[0] == before[0] or installed[1] == before[1]:
        fails.append("vectors before %s, after the install %s: both must change" % (
            before, installed))
    blocks = emu["mcb"].get("installed", [])
    keeper = [b for b in blocks if b["name"] == "BRIGHTKP"]
    if len(keeper) != 1:
        fails.append("%d blocks named BRIGHTKP after the install" % len(keeper))
    else:
        psp = keeper[0]["segment"] + 1
        owned = [b for b in blocks if b["owner"] == psp]
        want = resident_paragraphs(link_map)
        if keeper[0]["size"] != want:
            fails.append("resident block %d paragraphs, the link map says %d" % (
                keeper[0]["size"], want))
        if owned != keeper:
            fails.append("the keeper owns %d blocks (its environment not freed?)" % len(owned))
        if installed and int(installed[0].split(":")[0], 16) != psp:
            fails.append("int 10h %s is not in the resident block at %04X" % (installed[0], psp))
    handles = emu.get("handles")
    if not handles:
        fails.append("no record of the resident copy's handle table")
    elif any(h != HANDLE_CLOSED for h in handles):
        fails.append("the resident copy keeps handles %s open: DOS never closes them" % ", ".join(
            str(n) for n, h in enumerate(handles) if h != HANDLE_CLOSED))
    again = ex.get("again")
    if not again or again["status"] != st["EXIT_ALREADY_RESIDENT"]:
        fails.append("second install: %s, not status %d" % (again, st["EXIT_ALREADY_RESIDENT"]))
    return fails


def check_block_install(emu, stdout_bytes):
    """The keeper installed from the least block, under the harness ("run"): kept resident with
    status 0, the EGA/VGA switch through AX=1003h BL=0 among its video BIOS calls, and its
    message. What it kept of the block is checks.memory's part."""
    fails = []
    run = emu["runs"].get(1)
    want = TSR << 8 | statuses()["EXIT_INSTALLED"]
    if run is None or run["status"] != want:
        fails.append("exit status %s, not %04Xh" % (
            "none" if run is None else "%04Xh" % run["status"], want))
    calls = emu["calls"].get(1, [])
    if pc.BLINK_SERVICE not in calls:
        fails.append("no int 10h AX=%04Xh BX=%04Xh among its calls [%s]" % (pc.BLINK_SERVICE + (
            ", ".join("%04X %04X" % c for c in calls),)))
    if stdout_bytes != message("INSTALLED"):
        fails.append("standard output %r, not %r" % (stdout_bytes, message("INSTALLED")))
    return fails


def check_uninstall(case, emu):
    """/U refused while another hook sits on int 10h, then done ("uninstall"): the vectors, the
    MCB chain and the free memory exactly as before the install."""
    st = statuses()
    fails = []
    ex = emu["exec"]
    v = emu["vectors"]
    refused = ex.get("refused")
    if not refused or refused["status"] != st["EXIT_HOOKED_SINCE"]:
        fails.append("/U under another hook: %s, not status %d" % (refused,
                                                                   st["EXIT_HOOKED_SINCE"]))
    if v.get("refused", (None, None))[1] != v.get("installed", (None, None))[1]:
        fails.append("/U refused changed int 2Dh: %s" % (v.get("refused"),))
    done = ex.get("uninstall")
    if not done or done["status"] != st["EXIT_UNINSTALLED"]:
        fails.append("/U: %s, not status %d" % (done, st["EXIT_UNINSTALLED"]))
    if v.get("after") != v.get("before"):
        fails.append("vectors after /U %s, before the install %s" % (v.get("after"),
                                                                     v.get("before")))
    if chain(emu["mcb"].get("after", [])) != chain(emu["mcb"].get("before", [])):
        fails.append("MCB chain after /U %s, before the install %s" % (
            chain(emu["mcb"].get("after", [])), chain(emu["mcb"].get("before", []))))
    if emu["free"].get("after") != emu["free"].get("before"):
        fails.append("largest free block after /U %s, before %s paragraphs" % (
            emu["free"].get("after"), emu["free"].get("before")))
    return fails


def check_stdout(stdout_bytes):
    want = b"".join(message(n) for n in ("INSTALLED", "ALREADY_RESIDENT", "HOOKED_SINCE",
                                         "UNINSTALLED"))
    if stdout_bytes != want:
        return ["standard output %r, not %r" % (stdout_bytes, want)]
    return []


def sample_lines(emu):
    """Where KEEPCHK.COM's six lines are on its screen, as the picture check takes them."""
    import pictures
    return pictures.lines_in_report(emu)
