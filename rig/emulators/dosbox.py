"""Driver for Debian's DOSBox 0.74: HARNESS.COM runs from the autoexec, with SDL's dummy video
driver, or under Xvfb when the case wants a picture. Its known limits are recorded here."""

import os
import shutil
import subprocess
import time

import paths
import pictures
import report
from emulators import (DOSBOX_SIGNATURES, EGA_ATTRIBUTE_CONTROLLER, Budget, Job, Limit,
                       Outcome, kind_and_machine, reporter_command, xvfb)

NAME = "dosbox"
KINDS = {"harness", "keeper"}
SLOTS = 1  # runs per core: DOSBox runs as fast as its fixed cycles let it, a core at most
# Emulated instructions per emulated millisecond. A fixed count puts every timer tick after the
# same instruction on every run; with cycles=max the count follows the host's speed, and with it
# where the ticks land.
CYCLES = 10000
RUN_TIME_LIMIT = 20.0  # DOSBox's processor seconds for one run, start to report
PICTURE_SETTLE = 0.4  # seconds for DOSBox to draw a frame after the report appeared
# Blinking text is drawn and hidden in turn, a phase lasting under half a second: shots this far
# apart, for this long, find the other phase if the screen blinks at all.
BLINK_POLL = 0.07  # seconds between shots
BLINK_WAIT = 0.8  # seconds
DISPLAYS = range(70, 90)  # X display numbers the suite's DOSBox runs may use
WINDOW_TITLE = "DOSBox"

# DOSBox machine -> the simulated adapter that stands for it.
MACHINES = {
    "vgaonly": "vga", "svga_s3": "vga", "ega": "ega", "cga": "cga", "tandy": "cga",
    "pcjr": "cga", "hercules": "hercules",
}

SIGNATURES = {name: DOSBOX_SIGNATURES[name] for name in MACHINES}

LIMITS = [
    Limit("DOSBox 0.74's mode sets above mode 7 leave 0040:0065h as the BIOS chooses (29h, and 09h "
          "after its AX=1003h), which the simulated PC does not copy: the byte is not compared "
          "with it; the BIOS data check shows whether the run changed it",
          lambda c: c.kind == "harness" and c.mode > 7, waives=frozenset({"crtmode"})),
    Limit("DOSBox 0.74 ignores int 10h AX=1003h on machine=ega (its handler reads a port the "
          "EGA lacks; the real EGA BIOS has the function): the switch is proven by the call "
          "log, not by pixels, and 0040:0065h keeps its blink bit, so it is not compared",
          lambda c: c.machine == "ega", waives=frozenset({"crtmode"}), on_screen=True),
    EGA_ATTRIBUTE_CONTROLLER,
    Limit("DOSBox 0.74 has a VESA BIOS on machine=svga_s3 only, and no font load on a CGA: on its "
          "other machines the keeper's steps make AX=4F02h (and on a CGA AH=11h) calls that "
          "its BIOS ignores and the keeper still acts on, which prove the trigger but no VESA "
          "mode set; keeper_svga_s3 sets mode 3 through its VBE",
          lambda c: c.kind == "keeper" and c.machine != "svga_s3"),
    Limit("DOSBox's CGA keeps drawing 40 columns whatever bit 0 of 3D8h says, so the picture "
          "cannot tell 08h from 09h at the port: 0040:0065h = 08h and the bright backgrounds "
          "are what the emulator proves here", lambda c: c.machine == "cga" and c.mode == 1,
          on_screen=True),
    Limit("DOSBox 0.74 starts a .COM with SP=FFFEh whatever its block: its loader writes 6 bytes "
          "at PSP:FFFAh-FFFFh, outside a block under 64 KB, before the program runs; those bytes "
          "of the guard above are not the program's, and are not counted",
          lambda c: c.kind == "harness" and bool(c.memory), waives=frozenset({"stack_top"})),
    Limit("machine=pcjr has no 3D8h register: its mode set already turns blinking off "
          "(0040:0065h reads 09h, and the screen shows bright backgrounds with or without the "
          "port write), so neither proves the switch there", lambda c: c.machine == "pcjr",
          on_screen=True),
]
# Adapters no DOSBox machine is: their cases run on DOSBox-X and on the simulated PC.
NOT_EMULATED = [
    "code -2, a plain monochrome adapter: DOSBox has no such machine",
    "code 2, an MCGA: DOSBox has no such machine",
]

CONF = """[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine={machine}
memsize=4
[render]
frameskip=0
aspect=false
[cpu]
core=normal
cputype=auto
cycles=fixed {cycles}
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
mount c "{folder}"
c:
{command}
{end}
"""

# DOSBox's own words when SDL could not open its X display. The X server is started so that it
# takes every client (see xvfb.py); should a run still meet this, it says nothing about the
# program, so the run is tried again on a fresh server after a pause, and the retry is reported.
NO_X_DISPLAY = "Can't init SDL"
X_RETRIES = 2
X_RETRY_PAUSE = 0.5  # seconds, times the attempt's number

_displays = xvfb.Displays(DISPLAYS)


def can_run(case):
    return kind_and_machine(NAME, KINDS, MACHINES, case)


def missing():
    return [c for c in ("dosbox", "Xvfb", "xdpyinfo", "xwininfo", "import")
            if shutil.which(c) is None]


def write_conf(folder, machine, command, stay=False):
    """dosbox.conf in folder: mount folder as C: and run command; DOSBox exits after it unless
    stay is set."""
    path = os.path.join(folder, "dosbox.conf")
    with open(path, "w") as f:
        f.write(CONF.format(machine=machine, cycles=CYCLES, folder=folder, command=command,
                            end="" if stay else "exit"))
    return path


def session(folder, machine, command, picture=None, displays=_displays, other_phase=None):
    """Runs command in DOSBox with folder as C: until the harness's report appears (and, with
    picture, a screenshot of the window into that path; with other_phase too, a second one there
    that differs from it, the other phase of blinking text, where the screen blinks); the
    Outcome holds the report and the redirected standard output."""
    conf = write_conf(folder, machine, command)
    env = dict(os.environ, HOME=folder, SDL_AUDIODRIVER="dummy")
    display = server = None
    if picture:
        display, server = displays.start()
        env["DISPLAY"] = ":%d" % display
    else:
        env["SDL_VIDEODRIVER"] = "dummy"
    report_path = os.path.join(folder, report.REPORT_NAME)
    log_path = os.path.join(folder, "dosbox.log")
    started = time.time()
    outcome = Outcome("done")
    with open(log_path, "w") as log:
        dosbox = subprocess.Popen(["dosbox", "-conf", conf, "-noconsole"], cwd=folder, env=env,
                                  stdout=log, stderr=subprocess.STDOUT)
        try:
            budget = Budget(dosbox, RUN_TIME_LIMIT)
            while not os.path.exists(report_path) and not budget.spent():
                if dosbox.poll() is not None:
                    break
                time.sleep(0.02)
            if picture and os.path.exists(report_path):
                time.sleep(PICTURE_SETTLE)
                window = xvfb.find_window(display, WINDOW_TITLE)
                if window is None:
                    outcome.machine_fails.append("no DOSBox window on display :%d" % display)
                elif xvfb.screenshot(display, window, picture):
                    outcome.picture = picture
                    if other_phase:
                        other_blink_phase(display, window, picture, other_phase)
            elif os.path.exists(report_path) and not budget.wait():
                outcome = Outcome("time-out", "DOSBox did not exit within %g s of its processor "
                                  "time after the report" % RUN_TIME_LIMIT)
        finally:
            xvfb.stop(dosbox)
            if server is not None:
                displays.stop(display, server)
    seconds = outcome.seconds = time.time() - started
    if not os.path.exists(report_path):
        with open(log_path, errors="replace") as f:
            said = [line.strip() for line in f if line.strip()]
        last = said[-1] if said else "nothing"
        if dosbox.returncode not in (0, None) or NO_X_DISPLAY in last:
            return Outcome("crash", "DOSBox ended without a report; it said: " + last,
                           seconds=seconds)
        return Outcome("time-out", "no report from the harness within %g s of DOSBox's processor "
                       "time; DOSBox said: %s" % (RUN_TIME_LIMIT, last), seconds=seconds)
    with open(report_path, errors="replace") as f:
        outcome.report = f.read()
    out = os.path.join(folder, report.STDOUT_NAME)
    if os.path.exists(out):
        with open(out, "rb") as f:
            outcome.stdout = f.read()
    return outcome


def other_blink_phase(display, window, picture, path):
    """Into path, of the screenshots taken over BLINK_WAIT, the one that differs most from
    picture's (the text that blinks, more than the cursor); none (path removed) where the screen
    stays the same."""
    first = pictures.read_ppm(picture)[2]
    most = 0
    taken = path + ".next.ppm"
    deadline = time.time() + BLINK_WAIT
    while time.time() < deadline:
        time.sleep(BLINK_POLL)
        if xvfb.screenshot(display, window, taken):
            other = pictures.read_ppm(taken)[2]
            differ = sum(a != b for a, b in zip(first, other)) if len(other) == len(first) else 0
            if differ > most:
                most = differ
                os.replace(taken, path)
    if os.path.exists(taken):
        os.remove(taken)
    if not most and os.path.exists(path):
        os.remove(path)


def run(job: Job):
    case = job.case
    notes = []
    for attempt in range(X_RETRIES + 1):
        folder = os.path.join(job.folder, "run%d" % attempt)
        os.makedirs(folder)
        if case.kind == "keeper":
            for dos_name, path in job.files:
                shutil.copy(path, os.path.join(folder, dos_name))
            command = reporter_command(job)
        else:
            shutil.copy(job.program, os.path.join(folder, "BRIGHTBG.COM"))
            shutil.copy(paths.HARNESS, os.path.join(folder, "HARNESS.COM"))
            command = report.harness_command(case, hold=job.picture)
        outcome = session(folder, case.machine, command,
                          os.path.join(folder, "shot.ppm") if job.picture else None)
        if NO_X_DISPLAY not in outcome.detail or attempt == X_RETRIES:
            break
        notes.append("retried: DOSBox could not open its X display")
        time.sleep(X_RETRY_PAUSE * (attempt + 1))
    outcome.notes = notes + outcome.notes
    return outcome
