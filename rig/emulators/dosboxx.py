"""Driver for DOSBox-X, the WebAssembly build in the npm package `emulators`, run by Node in
dosboxx_session.js, one process a run. It has the machines DOSBox 0.74 lacks (a plain MDA, an
MCGA, an EGA on a 200-line display), a working EGA BIOS switch, and a choice of processor, so
it also runs BRIGHTBG.COM straight from DOS on an 8086 or a 286. Its known limits are here."""

import base64
import json
import os
import shutil
import subprocess

import paths
import pc
import shared
import report
from emulators import (DOSBOX_SIGNATURES, EGA_ATTRIBUTE_CONTROLLER, WALL_GUARD, Job, Limit,
                       Outcome, kind_and_machine, reporter_command)

NAME = "dosboxx"
KINDS = {"harness", "direct", "keeper"}
SLOTS = 2  # runs per core: each waits on the emulated clock part of the time
SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosboxx_session.js")
NODE_PACKAGE = os.path.join(paths.ROOT, "node_modules", "emulators")
# Per run, in the session's processor time (emulators.WALL_GUARD times as much on the clock): the
# longest runs that end use a little over 2 s of it, on an idle host as on a busy one. A run whose
# emulated processor has stopped uses a core's tenth or so, and takes a minute or so to reach it.
LIMIT_MS = int(os.environ.get("DOSBOXX_LIMIT_MS", "6000"))

# DOSBox-X machine -> the simulated adapter that stands for it.
MACHINES = {
    "vgaonly": "vga", "ega": "ega", "ega200": "ega200", "cga": "cga", "hercules": "hercules",
    "mda": "mda", "mcga": "mcga", "svga_s3": "vga",
}

# Proof of the machine from the harness's probe answers: the display combination (AL 1Ah when
# supported, BL the code), the EGA information call (BL unchanged at 10h without an EGA-class
# BIOS) and the video mode DOS started in.
SIGNATURES = dict({name: DOSBOX_SIGNATURES[name] for name in MACHINES
                   if name in DOSBOX_SIGNATURES}, **{
    "mda": lambda m: (m["dcc_al"] != shared.DCC_SUPPORTED and not pc.has_ega_bios(m)
                      and m["start_mode"] == shared.BIOS_MODE_MONO_TEXT),
    "mcga": lambda m: (m["dcc_al"] == shared.DCC_SUPPORTED and m["dcc_bl"] == pc.DCC_MCGA_ANALOG
                       and not pc.has_ega_bios(m)),
    "ega200": lambda m: (m["dcc_al"] != shared.DCC_SUPPORTED and pc.has_ega_bios(m)
                         and m["start_mode"] == shared.BIOS_MODE_COLOUR_TEXT80),
})
# Character cell in the frame of a direct run, per machine: a frame of another size means the
# machine is not the one asked for.
CELL = {"vgaonly": (9, 16), "ega": (8, 14), "cga": (8, 16)}
DIRECT_COLUMNS, DIRECT_ROWS = 80, 25

LIMITS = [
    Limit("DOSBox-X's mode sets above mode 7 leave 0040:0065h as the BIOS chooses (29h, and 09h "
          "after its AX=1003h), which the simulated PC does not copy: the byte is not compared "
          "with it; the BIOS data check shows whether the run changed it",
          lambda c: c.kind == "harness" and c.mode > 7, waives=frozenset({"crtmode"})),
    EGA_ATTRIBUTE_CONTROLLER,
    Limit("DOSBox-X's DOS writes console output through int 10h AH=0Eh, inside the program's "
          "own DOS call: those calls are not counted as the program's, and on the fatal path they "
          "are checked to carry the message and nothing else",
          lambda c: c.kind == "harness" and c.switch in ("fatal", "warn") and c.out == "con"),
    Limit("the EGA attribute controller is write-only: the keeper's steps are judged by the "
          "BIOS copy of the mode control value at 0040:0065h, which the EGA BIOS keeps in step",
          lambda c: c.kind == "keeper" and c.machine == "ega", waives=frozenset({"ac"})),
    Limit("DOSBox-X's mode set on an EGA or VGA keeps the blink state it finds, so after the "
          "install the first mode sets are bright with or without the hook: the mode set after "
          "the program's own request for blinking is the step that proves the hook here",
          lambda c: c.kind == "keeper" and c.machine in ("ega", "vgaonly"), on_screen=True),
    Limit("DOSBox-X has a VESA BIOS on machine=svga_s3 only, and no font load on a CGA: on its "
          "other machines the keeper's steps make AX=4F02h (and on a CGA AH=11h) calls that "
          "its BIOS ignores and the keeper still acts on, which prove the trigger but no VESA "
          "mode set; keeper_svga_s3 sets mode 3 through its VBE",
          lambda c: c.kind == "keeper" and c.machine != "svga_s3"),
    Limit("the shell's CLS can crash DOSBox-X on machine=ega: a picture run clears the screen "
          "with a mode set of its own (MODE3.COM) instead", lambda c: c.kind == "direct"
          and c.picture and c.machine == "ega"),
]
NOT_EMULATED = []

# The emulator's own crashes, which say nothing about the program: the first came in DOS's file
# close at a program's exit after a redirection, when the emulator gave the event loop a turn
# there, which the session now holds back (dosboxx_session.js); the second was seen at start-up
# in a browser. A run that dies of one is tried again, and the retry is reported. (The first
# came in most runs on two cores while a resident program kept a redirected handle open, which
# the keeper's install check now fails: retries are for the emulator's faults, not for the
# program's.)
KNOWN_CRASHES = [
    "RuntimeError: null function or function signature mismatch",
    "RuntimeError: unreachable",
]
RETRIES = 3

# The exit status of a direct run, from "if errorlevel N" lines: a redirection on an "if" line
# happens even when the test is false, so each threshold gets a file of its own and only its
# contents count. The highest, STATUS_PROBES, reads as "this or more".
STATUS_PROBES = 10


def can_run(case):
    return kind_and_machine(NAME, KINDS, MACHINES, case)


def missing():
    lacking = [c for c in ("node",) if shutil.which(c) is None]
    if not os.path.isdir(NODE_PACKAGE):
        lacking.append(NODE_PACKAGE + " (npm ci)")
    return lacking


def request_for(job):
    case = job.case
    files = [{"name": "BRIGHTBG.COM", "host": job.program}]
    if case.kind == "keeper":
        files = [{"name": name, "host": host} for name, host in job.files]
        autoexec = [reporter_command(job)]
        until = report.REPORT_NAME if job.picture else None
    elif case.kind == "harness":
        files.append({"name": "HARNESS.COM", "host": paths.HARNESS})
        # With a picture the harness holds the screen after its report, and the session takes
        # the report's appearance as the end of the run.
        files += [{"name": name, "host": host} for name, host in job.before_files]
        autoexec = list(job.before) + [report.harness_command(case, hold=job.picture,
                                                              blank=job.blank)]
        until = report.REPORT_NAME if job.picture else None
    else:
        autoexec = []
        if job.picture:
            files.append({"name": "MODE3.COM", "host": paths.MODE_SET})
            autoexec.append("MODE3.COM")
        autoexec.append("BRIGHTBG.COM" + report.REDIRECT[case.out])
        autoexec += ["if errorlevel %d echo %d > RC%d.TXT" % (n, n, n)
                     for n in range(STATUS_PROBES + 1)]
        until = None
    request = {
        "machine": case.machine, "cpu": case.cpu, "files": files, "autoexec": autoexec,
        "until": until, "limit_ms": LIMIT_MS,
        "screenshot": os.path.join(job.folder, "shot.ppm") if job.picture else None,
    }
    if job.other_phase:
        request["other_phase"] = os.path.join(job.folder, "other.ppm")
    return request


def session(job, attempt):
    """One dosboxx_session.js run: the JSON it wrote, or a crash when it wrote none."""
    folder = os.path.join(job.folder, "session%d" % attempt)
    os.makedirs(folder)
    request_file = os.path.join(folder, "request.json")
    result_file = os.path.join(folder, "result.json")
    with open(request_file, "w") as f:
        json.dump(request_for(job), f)
    try:
        run = subprocess.run(["node", SESSION, request_file, result_file], capture_output=True,
                             text=True, timeout=LIMIT_MS / 1000 * WALL_GUARD)
        log, ended = run.stdout + run.stderr, "exit %d" % run.returncode
    except subprocess.TimeoutExpired as e:
        log, ended = "%s%s" % (e.stdout or "", e.stderr or ""), "killed by the guard"
    try:
        with open(result_file) as f:
            result = json.load(f)
    except (OSError, ValueError):
        result = {"outcome": "crash", "error": "session ended (%s) without a result" % ended}
    result["log"] = log
    return result


def known_crash(result):
    if result["outcome"] != "crash":
        return None
    said = "%s\n%s" % (result.get("error"), result["log"])
    return next((crash for crash in KNOWN_CRASHES if crash in said), None)


def file_bytes(result, name):
    data = result.get("files", {}).get(name)
    return None if data is None else base64.b64decode(data)


def exit_status(result):
    """The highest threshold whose file holds its number, and how to show it; None where the
    status was not recorded at all."""
    def said(n):
        return (file_bytes(result, "RC%d.TXT" % n) or b"").strip().decode("latin1")
    if said(0) != "0":
        return None, None
    status = max(n for n in range(STATUS_PROBES + 1) if n == 0 or said(n) == str(n))
    return status, ("%d or more" % status if status == STATUS_PROBES else str(status))


def run(job: Job):
    notes = []
    for attempt in range(1, RETRIES + 2):
        result = session(job, attempt)
        crash = known_crash(result)
        if crash is None or attempt > RETRIES:
            break
        notes.append('retried: attempt %d died with "%s"' % (attempt, crash))
    seconds = result.get("elapsed_ms", 0) / 1000
    if result["outcome"] == "timeout":
        return Outcome("time-out", "no end of the run within %g s of processor time" % (
            LIMIT_MS / 1000),
                       notes=notes, seconds=seconds)
    if result["outcome"] != "done":
        error = str(result.get("error")).strip().splitlines()
        return Outcome("crash", error[0] if error else "no word", notes=notes, seconds=seconds)
    outcome = Outcome("done", notes=notes, seconds=seconds, stdout=file_bytes(
        result, report.STDOUT_NAME))
    text = file_bytes(result, report.REPORT_NAME)
    outcome.report = None if text is None else text.decode("latin1")
    if job.case.kind == "direct":
        outcome.status, outcome.status_shown = exit_status(result)
    outcome.files = {name: base64.b64decode(data) for name, data in result["files"].items()}
    if job.other_phase and os.path.exists(os.path.join(job.folder, "other.ppm")):
        outcome.other_phase = os.path.join(job.folder, "other.ppm")
    if job.picture and result.get("screenshot"):
        outcome.picture = os.path.join(job.folder, "shot.ppm")
        if job.case.kind == "direct":
            outcome.machine_fails += frame_check(job.case, result["screenshot"])
    return outcome


def frame_check(case, shot):
    width, height = CELL[case.machine]
    if (shot["width"], shot["height"]) != (DIRECT_COLUMNS * width, DIRECT_ROWS * height):
        return ["frame %dx%d is not %dx%d cells of %dx%d (is the machine %s?)" % (
            shot["width"], shot["height"], DIRECT_COLUMNS, DIRECT_ROWS, width, height,
            case.machine)]
    return []
