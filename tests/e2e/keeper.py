"""The keeper's emulator cases: KEEPCHK.COM's report (tests/e2e/programs/keeper_check.cpp)
parsed, and what it must show of BRIGHTKP.COM. Exit statuses and messages come from the keeper's
own sources, as the build compiles them (shared.py), so that each is written once."""

import os

import checks
import paths
import pc
import shared

CHECKER = os.path.join(paths.DOS_BUILD, "KEEPCHK.COM")
KEEPER_NAME = "BRIGHTKP.COM"  # as KEEPCHK.COM runs it
TSR = shared.TERMINATED_RESIDENT  # int 21h AH=4Dh: the termination type of a resident
AC_BLINK_ENABLE = pc.AC_BLINK_ENABLE


# KEEPCHK.COM's steps, each named by what its call is to the keeper: the program's own request
# for blinking ("blink"), a call after which the keeper leaves the display alone ("none"), or one
# of its triggers. After a request the screen blinks until the next trigger, through a call that
# is none; after every trigger it is bright. Each trigger has a step while a request holds.
TRIGGERS = ("mode", "vesa", "font")  # a mode set, a VESA mode set, a text font load
# The steps after which the screen blinks: the program's request, /B, and a mode set while the
# keeper is suspended. After a plain run that makes it active again ("resume") it is bright.
BLINKING_KINDS = ("blink", "suspend", "suspended")


def statuses():
    """{name: value} of every exit status BRIGHTKP ends with (platform/exit_status.h), as
    compiled."""
    return shared.exit_statuses(shared.ENDS_BRIGHTKP)


def message(name, source="keeper/keeper.cpp"):
    """A message of the keeper's (or the shared switch's) source as DOS writes it."""
    return shared.message(source, name)


def _renamed(text):
    """A message of the startup BRIGHTBG and the keeper share, as the keeper prints it."""
    return text.replace(b"BRIGHTBG:", b"BRIGHTKP:")


# What the keeper prints where it does not install, as a run straight from DOS must show it.
REFUSAL = _renamed(pc.REFUSAL)
NOT_ENOUGH_MEMORY = _renamed(pc.NOT_ENOUGH_MEMORY)  # a block too small for it, under the harness
NO_ADAPTER = message("NO_ADAPTER").replace(b"%d", str(pc.ADAPTER_NONE).encode())
NOT_SWITCHED = message("NOT_SWITCHED")  # on an adapter BRIGHTBG only warns on
# The vector of the multiplex interrupt, which the keeper hooks for its installation check.
MULTIPLEX_INTERRUPT = shared.MULTIPLEX_INTERRUPT


def map_symbol(link_map, name):
    """A symbol's value in a link map, whether the map lists it as "VALUE NAME" or as an
    assignment "VALUE NAME = ..." of the linker script."""
    with open(link_map) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and fields[1] == name:
                return int(fields[0], 16)
    raise RuntimeError("no %s in %s" % (name, link_map))


def path_of(emu):
    """The adapter's path the install keeps: the EGA/VGA's where the BIOS answers as an EGA-class
    one (as the keeper's detection finds an EGA or VGA there), else the CGA's."""
    return "video_bios" if pc.has_ega_bios(emu["machine"]) else "cga"


def resident_paragraphs(link_map, path=None):
    """The paragraphs the keeper keeps with the adapter's path ("video_bios" or "cga"), or the
    larger of the two."""
    return map_symbol(link_map, "__resident_paragraphs" + ("_" + path if path else ""))


CHECKER_NAME = "KEEPCHK.COM"


def checker_arguments(link_map, hold):
    """KEEPCHK.COM's arguments: hold, where the keeper's resident image starts and where it ends
    with either path, and where its count of calls in flight is."""
    return "%d %d %d %d %d" % (int(hold), map_symbol(link_map, "RESIDENT_BASE"),
                               map_symbol(link_map, "__resident_end_video_bios"),
                               map_symbol(link_map, "__resident_end_cga"),
                               map_symbol(link_map, "keeper_calls_in_flight"))


def image_bytes(link_map, path):
    """The bytes of the keeper's resident image, from RESIDENT_BASE to the end of its path."""
    return map_symbol(link_map, "__resident_end_" + path) - map_symbol(link_map, "RESIDENT_BASE")


def checker_command(link_map, hold):
    """KEEPCHK.COM's command line."""
    return "%s %s" % (CHECKER_NAME, checker_arguments(link_map, hold))


# The most the hook may add to an int 10h call's depth on the caller's stack, above the call's
# own INT frame, on the way to the BIOS: the walk of the trigger table (6 bytes), or the word it
# pushes for the chained call's flags and that call's far return (2 + 4). Where the BIOS calls
# int 10h itself inside a mode set (the LGPL VGA BIOS does), that inner call passes the hook too
# and adds as much again. Its switch after the call goes KEEPER_CALLER_DEPTH deep, INT frame and
# the blink service's own frame included, before the BIOS's own pushes for that service.
HOOK_PASS_DEPTH = 2 + 4
HOOK_DEPTH_LIMIT = 2 * HOOK_PASS_DEPTH
INT_FRAME = 6
BLINK_SERVICE_AX = pc.BLINK_SERVICE[0]
MODE_SET_AX = shared.VIDEO_SET_MODE << 8 | shared.BIOS_MODE_COLOUR_TEXT80
REGISTER_NAMES = ["EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "FLAGS", "DS", "ES"]


def _numbers(fields, base=10):
    """{key: value} of a report line's "key value" pairs."""
    return {k: int(v, base) for k, v in zip(fields[::2], fields[1::2])}


def parse(text):
    r = {"exec": {}, "vectors": {}, "free": {}, "mcb": {}, "steps": [], "repeat": None,
         "screen": {}, "machine": None, "isp": [], "image": {}, "other": {}}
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
            r["steps"].append(dict(ax=int(f[1], 16), bx=int(f[2], 16), kind=f[3],
                                   **_numbers(f[4:], 16)))
        elif f[0] == "depth":
            r.setdefault("depth", {})[int(f[1], 16)] = _numbers(f[2:])
        elif f[0] == "registers":
            r.setdefault("registers", {}).setdefault(f[1], {})[int(f[2], 16)] = f[3:]
        elif f[0] in ("image-bytes", "refused-memory", "keeper-left", "search", "caller-depth"):
            r[f[0]] = int(f[1])
        elif f[0] in ("mux", "other-mux"):
            r[f[0]] = int(f[1], 16)
        elif f[0] in ("repeat", "busy", "nested"):
            r[f[0]] = _numbers(f[1:])
        elif f[0] == "inside":
            r["inside"] = _numbers(f[1:], 16)
        elif f[0] == "removal":
            r.setdefault("removal", {})[f[1]] = _numbers(f[2:], 16)
        elif f[0] in ("repeat-bda", "busy-bda"):
            r[f[0].replace("-", "_")] = [int(x, 16) for x in f[1:]]
        elif f[0].endswith("-image"):
            r["image"][f[0][:-len("-image")]] = {"count": int(f[1]), "first": int(f[2], 16)}
        elif f[0] == "isp":
            r["isp"].append({"number": int(f[1], 16), "offset": int(f[2], 16),
                             "entry": int(f[4], 16), "reset": int(f[6], 16), "faults": f[8:]})
        elif f[0] == "other":
            r["other"][f[1]] = {"calls": int(f[3]), "answers": int(f[5]),
                                "previous": (f[7], f[8])}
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
    if ega_bios:
        return bool(step["ac"] & AC_BLINK_ENABLE)
    return bool(step["crt"] & shared.CGA_MODE_BLINK)


def chain(blocks):
    """A chain as DOS keeps it; a free block's name is whatever its last owner left."""
    return [(b["segment"], b["owner"], b["size"]) for b in blocks]


def check_steps(case, emu, waived):
    """The hook at work ("keeper"): bright after each mode set, VESA mode set and font load,
    blinking where the program asked for it until the next of them, and 50 mode sets that change
    nothing else."""
    fails = []
    ega_bios = pc.has_ega_bios(emu["machine"])
    if "ac" in waived:
        ega_bios = False
    steps = emu["steps"]
    kinds = [step["kind"] for step in steps]
    acting = [k for k in kinds if k != "none"]  # a request lasts through calls that are none
    for trigger in TRIGGERS:
        if not any(k == trigger and acting[i - 1] == "blink" for i, k in enumerate(acting) if i):
            fails.append("no %s step while a request for blinking holds, among the steps %s" % (
                trigger, " ".join(kinds)))
    want = False
    for step in steps:
        if step["kind"] != "none":
            want = step["kind"] in BLINKING_KINDS
        got = blinks(emu, step, ega_bios)
        if got != want:
            fails.append("after AX=%04Xh BX=%04Xh (mode %02Xh): %s, not %s (ac %02Xh, "
                         "0040:0065h %02Xh)" % (step["ax"], step["bx"], step["mode"],
                                                "blinking" if got else "bright",
                                                "blinking" if want else "bright",
                                                step["ac"], step["crt"]))
    # Where the BIOS has VESA, the VESA step is a mode set: answered with AX=004Fh.
    for step in steps:
        if (step["kind"] == "vesa" and emu["machine"]["vesa"] == pc.VBE_SUPPORTED
                and step["back"] != pc.VBE_SUPPORTED):
            fails.append("the VESA mode set to mode %02Xh answered AX=%04Xh, not %04Xh" % (
                step["bx"], step["back"], pc.VBE_SUPPORTED))
    rep = emu["repeat"] or {}
    for key, what in (("ivt", "interrupt vector bytes"), ("memory", "changes to the MCB chain")):
        if rep.get(key, 1):
            fails.append("%d mode sets in a row: %s %s" % (rep.get("count", 0), rep.get(key),
                                                           what))
    fails += bda_changes(emu.get("repeat_bda"), "%d mode sets in a row" % rep.get("count", 0))
    return fails


def bda_changes(changed, what):
    """The BIOS data bytes the mode sets changed, but the timer's and the diskette motor's, which
    change by themselves (checks.BDA_TIMER, as for the harness's runs)."""
    if changed is None:
        return ["no record of the BIOS data area after %s" % what]
    if any(o not in checks.BDA_TIMER for o in changed):
        return ["%s changed the BIOS data area at %s" % (what, ", ".join(
            "0040:%04Xh" % o for o in changed if o not in checks.BDA_TIMER))]
    return []


def check_stack(case, emu, link_map):
    """The hook's stack and registers ("stack"): on the caller's stack no more than
    HOOK_DEPTH_LIMIT bytes above what the BIOS needs on the way to it, the switch after a mode set
    no deeper than its figure and the blink service's own use allow, the switch's own part exactly
    the build's figure (KEEPER_CALLER_DEPTH), and every register and flag handed back as the BIOS
    hands them back without the hook."""
    fails = []
    for ax, d in sorted(emu.get("depth", {}).items()):
        if ax != MODE_SET_AX and d["installed"] > d["before"] + HOOK_DEPTH_LIMIT:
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
    # The switch's own part of the caller's stack, measured where its blink service reaches the
    # BIOS below it, is the figure the build prints; with the BIOS's own pushes for the service on
    # top, it bounds the depth of a mode set under the hook where the mode set itself is shallower.
    figure = map_symbol(link_map, "__keeper_caller_depth")
    measured = emu.get("caller-depth")
    if path_of(emu) == "video_bios" and measured != figure:
        fails.append("the keeper's switch reached %s bytes into the caller's stack, not the %d "
                     "the build prints" % (measured, figure))
    depth = emu.get("depth", {})
    mode_set, blink = depth.get(MODE_SET_AX), depth.get(BLINK_SERVICE_AX)
    if mode_set and blink:
        bound = max(mode_set["before"] + HOOK_DEPTH_LIMIT,
                    figure + blink["before"] - INT_FRAME)
        if mode_set["installed"] > bound:
            fails.append("a mode set reaches %d bytes into the caller's stack under the hook, "
                         "more than %d: %d without it, the switch %d and the blink service %d" % (
                             mode_set["installed"], bound, mode_set["before"], figure,
                             blink["before"]))
    return fails


def check_busy(case, emu, link_map):
    """The busy timer ("busy"): through its mode sets, with a BIOS below the keeper that enables
    interrupts in every call, ticks that land inside the keeper's calls (counted where its count
    of calls in flight is not zero), take BUSY_TIMER_STACK bytes of the stack they land on
    (tests/e2e/programs/resident_test.h, the report's "stack") and make an int 10h call, leave
    the keeper's resident image as the install left it, and the vectors, the BIOS data area and
    DOS's memory as they were. Where the ticks land is the timer's: the count of landings is
    shown, and the verdict does not rest on it (the nested mode sets are the deterministic
    proof)."""
    busy = emu.get("busy")
    if not busy:
        return ["no record of the busy timer's run"]
    fails = []
    what = "%d mode sets under the busy timer (%d bytes a tick)" % (busy["count"], busy["stack"])
    fails += image_fails(emu, "busy", what)
    path = path_of(emu) if emu.get("machine") else "video_bios"
    if emu.get("image-bytes") != image_bytes(link_map, path):
        fails.append("%s bytes of the image compared, not the %d from RESIDENT_BASE to the end "
                     "of the path" % (emu.get("image-bytes"), image_bytes(link_map, path)))
    for key, text in (("ivt", "interrupt vector bytes"), ("memory", "changes to the MCB chain")):
        if busy[key]:
            fails.append("%s: %d %s" % (what, busy[key], text))
    # The BIOS's clock got every tick of its rate: one for each PIT_PERIOD counts of the PIT.
    # KEEPCHK reports the low word of its count's difference; where the run crossed midnight
    # the count started again at 0 after TICKS_PER_DAY, which that word shows less a day.
    clock = busy["ticks"] * busy["divisor"] / PIT_PERIOD
    over_midnight = (busy["clock"] + TICKS_PER_DAY) % CLOCK_WORD
    if min(abs(busy["clock"] - clock), abs(over_midnight - clock)) > 1:
        fails.append("%s: the BIOS clock counted %d ticks in the timer's %d, not %.1f" % (
            what, busy["clock"], busy["ticks"], clock))
    return fails + bda_changes(emu.get("busy_bda"), what)


def image_fails(emu, label, what):
    image = emu["image"].get(label)
    if image is None:
        return ["%s: no record of the keeper's resident image" % what]
    if image["count"]:
        return ["%s: %d bytes of the keeper's resident image changed, the first at %04Xh" % (
            what, image["count"], image["first"])]
    return []


def check_nested(case, emu):
    """Mode sets made from inside the keeper's calls ("nested"), where an interrupt handler's
    would land, by a handler below it at fixed points: in its chained mode set, and in its switch
    once that has returned (where the LGPL VGA BIOS's own mode set needs more stack than any
    fixed reserve of the keeper's would hold). Every one of the program's mode sets comes back
    bright, the nested ones were made, and the image is as the install left it."""
    nested = emu.get("nested")
    if not nested:
        return ["no record of the nested mode sets"]
    fails = []
    what = "%d mode sets with mode sets inside the keeper's calls" % nested["count"]
    if nested["nested"] < nested["count"]:
        fails.append("%s: only %d made inside" % (what, nested["nested"]))
    if nested["blinking"]:
        fails.append("%s: %d came back blinking" % (what, nested["blinking"]))
    return fails + image_fails(emu, "nested", what)


DOS_INVALID_FUNCTION = 1


def check_search(case, emu):
    """The program that ran the keeper searches for a file with the disk transfer area where
    DOS left it after the EXEC ("search"): found, the keeper's image unchanged, and the mode set
    after it (the first step) bright, which check_steps judges."""
    fails = []
    if emu.get("search") is None:
        return ["no record of the file search after the install"]
    # The suite's own boot disk DOS (QEMU, Bochs) has no file search: it answers "invalid
    # function" and writes nothing, and DOSBox's DOS is where the search proves the keeper.
    if emu["search"] not in (0, DOS_INVALID_FUNCTION):
        fails.append("the file search after the install gave DOS error %d" % emu["search"])
    return fails + image_fails(emu, "search", "a file search after the install")


def check_inside(case, emu):
    """An uninstall asked for from inside the keeper's chained mode set ("inside"): answered
    AMIS_NOT_NOW, its memory and image as they were, and it still answers (and /U removes it
    later, which check_uninstall judges)."""
    inside = emu.get("inside")
    if not inside:
        return ["no record of the removal asked for inside the keeper"]
    fails = []
    if inside["answer"] != shared.AMIS_NOT_NOW:
        fails.append("the uninstall asked for inside the keeper's chained call answered %02Xh, "
                     "not %02Xh" % (inside["answer"], shared.AMIS_NOT_NOW))
    if inside["memory"]:
        fails.append("the uninstall asked for inside the keeper changed the MCB chain")
    if not inside["left"]:
        fails.append("the keeper no longer answers after the uninstall asked for inside it")
    return fails + image_fails(emu, "inside", "the uninstall asked for inside the keeper")


def check_suspend(case, emu):
    """/S, /B and a plain run while suspended ("suspend"), by their exit statuses; what the screen
    shows after each is check_steps's."""
    st = statuses()
    ex = emu["exec"]
    fails = []
    for label, status in (("status-active", "EXIT_STATUS_ACTIVE"), ("suspend", "EXIT_SUSPENDED"),
                          ("status-suspended", "EXIT_STATUS_SUSPENDED"),
                          ("resume", "EXIT_RESUMED")):
        run = ex.get(label)
        if not run or run["error"] or run["status"] != st[status]:
            fails.append("%s: %s, not status %d" % (label, run, st[status]))
    return fails


PIT_PERIOD = 0x10000  # the PIT's counts between two ticks of the BIOS's clock (divisor 0)
TICKS_PER_DAY = 0x1800B0  # the BIOS clock's count at midnight, where it starts again at 0
CLOCK_WORD = 0x10000  # the clock's difference as KEEPCHK reports it: its low word


# The faults KEEPCHK.COM finds in an interrupt-sharing header, by the field.
HEADER_FAULTS = {
    "entry": "its entry jump does not reach code inside the image past the header",
    "previous": "its previous handler is not the vector before the install",
    "signature": "it has no signature 424Bh",
    "flags": "its flags are not 0",
    "reset": "its reset jump does not reach a far return inside the image",
    "reserved": "its reserved bytes are not all 0",
}


def removal_fails(emu, which):
    """Whether the generic remover removed the keeper, or the second program, which leaves the
    work to it: completed as function 02h's answer asks, and no installation check answering."""
    removal = emu.get("removal", {}).get(which)
    if not removal:
        return ["no record of the generic remover on the %s" % which]
    fails = []
    if not removal["done"]:
        fails.append("the %s's function 02h answered AL=%02Xh, BX=%04Xh, and a generic AMIS "
                     "remover could not complete the removal (it unlinked %d of %d hooks, and "
                     "freeing gave error %d)" % (which, removal["answer"], removal["block"],
                                                 removal["unlinked"], removal["hooks"],
                                                 removal["freed"]))
    if removal["left"]:
        fails.append("the %s still answers after the generic remover" % which)
    return fails


def check_amis(case, emu):
    """The keeper as AMIS tools see it ("amis"): its hooks listed by function 04h, int 10h first
    and int 2Dh last, each with a sound interrupt-sharing header; and removed by a generic remover
    through function 02h, once it has been installed again above the second program. (The same
    remover removes the second program at the end, which check_uninstall judges.)"""
    fails = []
    if emu.get("mux", 0x100) > 0xFF:
        return ["no multiplex number answers the installation check with the keeper's segment"]
    numbers = [h["number"] for h in emu["isp"]]
    if numbers != [0x10, MULTIPLEX_INTERRUPT]:
        fails.append("function 04h lists the hooks %s, not 10h and %02Xh" % (
            ", ".join("%02Xh" % n for n in numbers), MULTIPLEX_INTERRUPT))
    for h in emu["isp"]:
        fails += ["int %02Xh header at %04Xh (entry jump to %04Xh, reset jump to %04Xh): %s" % (
            h["number"], h["offset"], h["entry"], h["reset"], HEADER_FAULTS.get(f, f))
            for f in h["faults"]]
    fails += removal_fails(emu, "keeper")
    if "keeper" not in emu.get("removal", {}):
        return fails
    v = emu["vectors"]
    if v.get("removed") != v.get("uninstall"):
        fails.append("vectors after the generic remover %s, before the keeper came back %s" % (
            v.get("removed"), v.get("uninstall")))
    fails += same_chain(emu, "removed", "uninstall", "after the generic remover")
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
        want = resident_paragraphs(link_map, path_of(emu)) if emu.get("machine") else None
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


def freed(blocks, segment):
    """A chain once the block whose MCB is at `segment` is freed, as DOS shows it after its next
    walk: free blocks next to each other merged into one."""
    out = []
    for b in blocks:
        owner = 0 if b["segment"] == segment else b["owner"]
        if out and owner == 0 and out[-1][1] == 0:
            out[-1] = (out[-1][0], 0, out[-1][2] + 1 + b["size"])
        else:
            out.append((b["segment"], owner, b["size"]))
    return out


def same_chain(emu, label, like, what, chain_of=chain):
    """Whether the MCB chain and the largest free block at `label` are those at `like`."""
    got, want = chain(emu["mcb"].get(label, [])), chain_of(emu["mcb"].get(like, []))
    fails = []
    if got != want:
        fails.append("MCB chain %s %s, not %s" % (what, got, want))
    if emu["free"].get(label) != emu["free"].get(like):
        fails.append("largest free block %s %s paragraphs, not %s" % (
            what, emu["free"].get(label), emu["free"].get(like)))
    return fails


def check_uninstall(case, emu):
    """/U ("uninstall"): refused under a hook without a header, changing nothing, and under a
    header that leads back to itself; done under the second resident program, which keeps
    working, its chain running through it to what the keeper had chained to, with the keeper's
    block a hole below it; and at the end the vectors, the MCB chain and the free memory exactly
    as before the install."""
    st = statuses()
    fails = []
    ex = emu["exec"]
    v = emu["vectors"]
    refused = ex.get("refused")
    if not refused or refused["status"] != st["EXIT_HOOKED_SINCE"]:
        fails.append("/U under a hook without a header: %s, not status %d" % (
            refused, st["EXIT_HOOKED_SINCE"]))
    looped = ex.get("looped")
    if not looped or looped["status"] != st["EXIT_HOOKED_SINCE"]:
        fails.append("/U under a header that leads back to itself: %s, not status %d" % (
            looped, st["EXIT_HOOKED_SINCE"]))
    if v.get("refused") != v.get("hooked"):
        fails.append("/U refused changed the vectors from %s to %s" % (v.get("hooked"),
                                                                       v.get("refused")))
    if emu.get("refused-memory", 1):
        fails.append("/U refused changed the MCB chain")
    image = emu["image"].get("refused")
    if image is None or image["count"]:
        fails.append("/U refused changed %s bytes of the keeper's image" % (
            image and image["count"]))
    done = ex.get("uninstall")
    if not done or done["status"] != st["EXIT_UNINSTALLED"]:
        fails.append("/U under the second resident program: %s, not status %d" % (
            done, st["EXIT_UNINSTALLED"]))
    if emu.get("keeper-left", 1):
        fails.append("the keeper still answers after /U")
    if v.get("uninstall") != v.get("other"):
        fails.append("vectors after /U %s, not the second program's %s" % (
            v.get("uninstall"), v.get("other")))
    other = emu["other"]
    for when, previous in (("before", v.get("installed")), ("after", v.get("before"))):
        o = other.get(when)
        if not o or not o["calls"] or not o["answers"] or o["previous"] != previous:
            fails.append("second program %s /U: %s, not int 10h calls seen, its installation "
                         "check answered and its headers chaining to %s" % (when, o, previous))
    if other.get("before") and other.get("after") and (
            other["before"]["calls"] != other["after"]["calls"]):
        fails.append("the second program saw %d int 10h calls after /U, %d before" % (
            other["after"]["calls"], other["before"]["calls"]))
    keeper_mcb = int(v.get("installed", ("0:0",))[0].split(":")[0], 16) - 1
    fails += same_chain(emu, "uninstall", "other", "after /U under the second program",
                        lambda blocks: freed(blocks, keeper_mcb))
    again = ex.get("reinstall")
    if not again or again["status"] != (TSR << 8 | st["EXIT_INSTALLED"]):
        fails.append("install above the second program: %s, not status %04Xh" % (
            again, TSR << 8 | st["EXIT_INSTALLED"]))
    fails += removal_fails(emu, "second")
    if v.get("after") != v.get("before"):
        fails.append("vectors at the end %s, before the install %s" % (
            v.get("after"), v.get("before")))
    return fails + same_chain(emu, "after", "before", "at the end")


def status_text(emu, state):
    """What /S prints of the copy installed first, active or suspended (`state`: "ACTIVE" or
    "SUSPENDED"), from what the report shows of it: the keeper's own formats, filled in as
    stdout_printf does ("%d"), the segment and multiplex number in hex."""
    segment = int(emu["vectors"].get("installed", ("0:0",))[0].split(":")[0], 16)
    blocks = [b for b in emu["mcb"].get("installed", []) if b["name"] == "BRIGHTKP"]
    paragraphs = blocks[0]["size"] if blocks else 0
    version = shared.number("keeper/keeper.cpp", "KEEPER_VERSION")
    minor = version & 0xFF
    return b"".join([
        message("STATUS_RESIDENT") % (version >> 8, minor // 10, minor % 10),
        message("STATUS_" + state), message("STATUS_SEGMENT"), b"%04X" % segment,
        message("STATUS_MUX") % paragraphs, b"%02X" % emu.get("mux", 0), message("STATUS_END")])


def check_stdout(emu, stdout_bytes):
    """The keeper's messages, in order; the last only where /U had to clean up after the generic
    remover."""
    names = ["INSTALLED", ("ACTIVE",), "SUSPENDED", ("SUSPENDED",), "RESUMED",
             "ALREADY_RESIDENT", "HOOKED_SINCE", "HOOKED_SINCE", "UNINSTALLED", "INSTALLED"]
    if "cleanup" in emu["exec"]:
        names.append("UNINSTALLED")
    want = b"".join(status_text(emu, n[0]) if isinstance(n, tuple) else message(n)
                    for n in names)
    if stdout_bytes != want:
        return ["standard output %r, not %r" % (stdout_bytes, want)]
    return []


def sample_lines(emu):
    """Where KEEPCHK.COM's six lines are on its screen, as the picture check takes them."""
    import pictures
    return pictures.lines_in_report(emu)
