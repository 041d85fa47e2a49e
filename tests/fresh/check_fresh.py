#!/usr/bin/env python3
"""Each command the README names, as the first command of a fresh clone: the committed HEAD is
cloned into a temporary folder for each (so that no build/ of this tree can hide a step a command
lacks), and the command runs there headless, with no terminal input, as CI runs it. Each must end
with status 0, leave what the README's table says it builds, and build nothing it does not need
(no test program for the demo, the package or the page; no host build but make's). make demo must
say what it builds and send the build's output to its log. make test itself is left to CI
(.ci/run), which runs it on its clean checkout after make demo: here it would run this suite
again. Each command's output is kept in build/fresh/."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOGS = os.path.join(ROOT, "build", "fresh")
sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(ROOT, "rig"))
import checklist  # noqa: E402, after the sys.path set-up above

# What a command leaves in build/, by path in the clone.
PROGRAMS = ["build/BRIGHTBG.COM", "build/BRIGHTKP.COM", "build/MODE3.COM"]
RIG_PROGRAMS = ["build/dos/HARNESS.COM", "build/dos/noswitch.com",
                "build/dos/generated/shared_names.py"]
TEST_PROGRAMS = ["build/dos/KEEPCHK.COM", "build/dos/noguard.com", "build/dos/kpearly.com",
                 "build/dos/bootdisk.bin"]
HOST = ["build/host"]
RELEASE = ["build/BRIGHTBG.ZIP", "build/BRIGHTBG.IMG"]
PAGE = ["build/web/index.html"]
DEMO_LOG = "build/demo/build.log"
# What make demo says before it builds, and what must not reach the terminal from the build.
DEMO_SAYS = "the build's output: " + DEMO_LOG
BUILD_CHATTER = ("[ ", "-- ", "Scanning dependencies", "Consolidate compiler generated")
RUN_LIMIT = 300  # seconds for one command in its clone
SERVE_WAIT = 120  # seconds for make serve to answer, its build included
SERVE_POLL = 0.5


@dataclass(frozen=True)
class Command:
    name: str
    args: list
    builds: list  # what must be there afterwards
    never: list  # what it must not build
    demo: bool = False  # make demo: its log and its words
    serves: bool = False  # make serve: runs until stopped, answers on its port


DEMO_NEVER = HOST + TEST_PROGRAMS + RELEASE + PAGE
RELEASE_NEVER = HOST + RIG_PROGRAMS + TEST_PROGRAMS
# The page's keeper trial runs the rig's build without BRIGHTBG's switch, and nothing else of it.
PAGE_RIG = ["build/dos/noswitch.com"]
PAGE_NEVER = [p for p in RELEASE_NEVER if p not in PAGE_RIG]
COMMANDS = [
    Command("make demo", ["make", "demo"],
            PROGRAMS + RIG_PROGRAMS + ["build/demo/brightbg-vga.png"], DEMO_NEVER, demo=True),
    Command("make demo MACHINE=ega200", ["make", "demo", "MACHINE=ega200"],
            PROGRAMS + RIG_PROGRAMS + ["build/demo/brightbg-ega200.png"], DEMO_NEVER, demo=True),
    Command("make demo KEEPER=1", ["make", "demo", "KEEPER=1"],
            PROGRAMS + RIG_PROGRAMS + ["build/demo/brightkp-vga.png"], DEMO_NEVER, demo=True),
    Command("make", ["make"], PROGRAMS + RIG_PROGRAMS + TEST_PROGRAMS + HOST, RELEASE + PAGE),
    Command("make package", ["make", "package"], PROGRAMS + ["build/BRIGHTBG.ZIP"],
            RELEASE_NEVER + ["build/BRIGHTBG.IMG"] + PAGE),
    Command("make floppy", ["make", "floppy"], PROGRAMS + ["build/BRIGHTBG.IMG"],
            RELEASE_NEVER + ["build/BRIGHTBG.ZIP"] + PAGE),
    Command("make web", ["make", "web"], PROGRAMS + RELEASE + PAGE + PAGE_RIG, PAGE_NEVER),
    Command("make serve", ["make", "serve"], PROGRAMS + RELEASE + PAGE + PAGE_RIG, PAGE_NEVER,
            serves=True),
    Command("make screenshots", ["make", "screenshots"], PROGRAMS + RIG_PROGRAMS + RELEASE + PAGE,
            HOST + TEST_PROGRAMS),
]


def clone(folder):
    """The committed HEAD of this tree, checked out in folder."""
    head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=ROOT, capture_output=True, text=True,
                          check=True).stdout.strip()
    subprocess.run(["git", "clone", "-q", "--no-checkout", ROOT, folder], check=True)
    subprocess.run(["git", "checkout", "-q", head], cwd=folder, check=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def environment():
    """Headless and without a terminal, as CI runs: no display, CI set."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "MAKEFLAGS", "MFLAGS")}
    env["CI"] = "true"
    return env


def serve(args, folder, log):
    """Runs make serve until its page answers (or it ends, or the wait is over), then stops it:
    the exit status, 0 where the page was served."""
    port = free_port()
    proc = subprocess.Popen(args + ["WEB_PORT=%d" % port], cwd=folder, env=environment(),
                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)
    deadline = time.time() + SERVE_WAIT
    try:
        while time.time() < deadline and proc.poll() is None:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/" % port, timeout=5) as reply:
                    if reply.status == 200 and b"BRIGHTBG" in reply.read():
                        return 0
            except OSError:
                pass
            time.sleep(SERVE_POLL)
        return proc.poll() if proc.poll() else 1
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, 15)
            proc.wait()


def run(command):
    """The problems of one command in a fresh clone."""
    folder = tempfile.mkdtemp(prefix="brightbg-fresh-")
    log_path = os.path.join(LOGS, command.name.replace(" ", "_").replace("=", "-") + ".log")
    try:
        clone(folder)
        started = time.time()
        with open(log_path, "w") as log:
            if command.serves:
                status = serve(command.args, folder, log)
            else:
                status = subprocess.run(command.args, cwd=folder, env=environment(),
                                        stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT, timeout=RUN_LIMIT).returncode
        seconds = time.time() - started
        with open(log_path, errors="replace") as f:
            said = f.read()
        problems = []
        if status:
            problems.append("exit status %d; the end of its output: %s" % (
                status, " / ".join(said.strip().splitlines()[-6:])))
        problems += ["%s is not there" % p for p in command.builds
                     if not os.path.exists(os.path.join(folder, p))]
        problems += ["%s was built, which it does not need" % p for p in command.never
                     if os.path.exists(os.path.join(folder, p))]
        if command.demo:
            if DEMO_SAYS not in said:
                problems.append("it does not say where the build's output goes (%r)" % DEMO_SAYS)
            if not os.path.exists(os.path.join(folder, DEMO_LOG)):
                problems.append("no build log at " + DEMO_LOG)
            chatter = [line for line in said.splitlines() if line.startswith(BUILD_CHATTER)]
            if chatter:
                problems.append("the build's output reached the terminal: %s" % chatter[0])
        return problems, seconds
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    os.makedirs(LOGS, exist_ok=True)
    workers = max(1, min(4, len(os.sched_getaffinity(0)) // 2))
    with ThreadPoolExecutor(max_workers=workers) as pool:
        results = list(pool.map(run, COMMANDS))
    for command, (_, seconds) in zip(COMMANDS, results):
        print("%-26s %5.1f s in a fresh clone" % (command.name, seconds))
    return checklist.report("fresh", [
        ("%s, the first command of a fresh clone" % command.name, problems)
        for command, (problems, _) in zip(COMMANDS, results)])


if __name__ == "__main__":
    sys.exit(main())
