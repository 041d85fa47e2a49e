"""The report format HARNESS.COM writes (rig/programs/harness.cpp) and e2e_model prints: its
command line, its parser, and readable forms of what it holds."""

import paths
import start_state
from shared import PARAGRAPH_BYTES, VIDEO_SET_PALETTE

REPORT_NAME = "REPORT.TXT"  # where the harness leaves its report, complete once it exists
STDOUT_NAME = "OUT.TXT"  # the file a case redirects standard output to
REDIRECT = {"con": "", "file": " > " + STDOUT_NAME, "nul": " > NUL"}
# The command tail HARNESS.COM gives the program with its arguments flag (harness_start.S).
ARGUMENTS_TAIL = b" /? /X VGA 80 43"


def start_values(case, hold=False, blank=False):
    """The start state of a harness case by field name (start_state.FIELDS): the case's own, the
    block its memory asks for, and the runner's hold (keep the screen for a picture after the
    report) and blank (start from a blank screen)."""
    return dict(case.start(), block=block_paragraphs(case), hold=hold, blank=blank)


def harness_arguments(case, hold=False, blank=False):
    """The harness's command tail for a case: the start state's numbers in the schema's order."""
    return " ".join(map(str, start_state.numbers(start_values(case, hold, blank))))


def memory_need(link_map=paths.PROGRAM_MAP):
    """The bytes from the PSP to __memory_end in the program's link map: the image, the bss and
    the least stack the startup accepts."""
    with open(link_map) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and fields[1] == "__memory_end":
                return int(fields[0], 16)
    raise RuntimeError("no __memory_end in %s" % link_map)


def program_map(case):
    """The link map of the build a harness case runs, where its memory need is: the keeper's
    own for BRIGHTKP.COM, BRIGHTBG's for the rest."""
    return paths.KEEPER_MAPS.get(case.program, paths.PROGRAM_MAP)


def block_paragraphs(case):
    """The harness's block argument: 0 for DOS's own block; for memory="fits" the least block
    that holds the program's need, for memory="short" one paragraph less."""
    if not case.memory:
        return 0
    fits = -(-memory_need(program_map(case)) // PARAGRAPH_BYTES)
    return fits if case.memory == "fits" else fits - 1


def harness_command(case, hold=False, blank=False):
    """The DOS command line that runs the case under HARNESS.COM, redirection included."""
    return "HARNESS.COM " + harness_arguments(case, hold, blank) + REDIRECT[case.out]


def parse_report(text):
    r = {"runs": {}, "calls": {}, "ports": {}, "screen": {}, "machine": None}
    for line in text.splitlines():
        f = line.split()
        if not f:
            continue
        key = f[0]
        if key == "machine":
            v = dict(zip(f[1::2], f[2::2]))
            r["machine"] = {"model": int(v["model"], 16), "dcc_al": int(f[4], 16) & 0xFF,
                            "dcc_bl": int(f[5], 16) & 0xFF, "ega_bl": int(f[7], 16) & 0xFF,
                            "vesa": int(f[9], 16), "start_mode": int(f[11], 16),
                            "line": line.strip()}
        elif key == "run":
            v = dict(zip(f[2::2], f[3::2]))
            r["runs"][int(f[1])] = {"status": int(v["status"], 16),
                                    "calls": int(v["calls"]) if "calls" in v else None,
                                    "exec": int(v.get("exec", "0"))}
        elif key == "call":
            r["calls"].setdefault(int(f[1]), []).append((int(f[2], 16), int(f[3], 16)))
        elif key == "port":
            r["ports"].setdefault(int(f[1]), []).append((int(f[2], 16), int(f[3], 16)))
        elif key == "row":
            r["screen"][int(f[1])] = [int(x, 16) for x in f[2:]]
        elif key == "start":  # the start state as set up: mode, cols, rows, row, col
            v = dict(zip(f[1::2], f[2::2]))
            r["start"] = {k: int(v[k], 16) if k == "mode" else int(v[k]) for k in v}
        elif key == "cursor":
            r["cursor"] = (int(f[1]), int(f[2]))
        elif key in ("mode", "crtmode", "acmode"):
            r[key] = int(f[1], 16)
        elif key == "changed":  # what the runs changed: BDA offsets, vectors, video segments
            r.setdefault("changed", {})[f[1]] = [int(x, 16) for x in f[2:]]
        elif key in ("cols", "rows", "blink", "arena"):
            r[key] = int(f[1])
        elif key in ("stdout", "stderr"):  # what a runner that is the DOS saw on handle 1, 2
            r[key] = bytes(int(x, 16) for x in f[1:])
        elif key == "memory":
            v = dict(zip(f[1::2], f[2::2]))
            r["memory"] = {k: int(v[k], 16) for k in ("block", "first", "last", "owner")}
            r["memory"]["name"] = v["name"]
            r["memory"].update({k: int(v[k]) for k in ("paragraphs", "below", "above",
                                                       "headers", "arena", "stack",
                                                       "kept")})
    return r


def palette_calls(calls):
    return [c for c in calls if c[0] >> 8 == VIDEO_SET_PALETTE]


def fmt_calls(calls):
    return "[" + ", ".join("AX=%04X BX=%04X" % c for c in calls) + "]"


def cell_text(cell):
    ch = cell & 0xFF
    shown = chr(ch) if 0x20 <= ch < 0x7F else "."
    return "'%s' %02Xh attr %02Xh" % (shown, ch, cell >> 8)


def screen_diff(emu, model, limit=12):
    out = []
    for row in sorted(set(emu["screen"]) | set(model["screen"])):
        e = emu["screen"].get(row, [])
        m = model["screen"].get(row, [])
        for col in range(max(len(e), len(m))):
            ec = e[col] if col < len(e) else None
            mc = m[col] if col < len(m) else None
            if ec != mc:
                out.append("row %d col %d: emulator %s, model %s" % (
                    row, col, cell_text(ec) if ec is not None else "none",
                    cell_text(mc) if mc is not None else "none"))
    more = len(out) - limit
    return out[:limit] + (["... and %d more cells" % more] if more > 0 else [])
