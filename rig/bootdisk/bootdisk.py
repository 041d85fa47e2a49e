#!/usr/bin/env python3
"""What the boot-disk drivers share, emulators/qemu.py and emulators/bochs.py, which run
BRIGHTBG.COM, and the keeper under KEEPCHK.COM, on real BIOS code from a boot floppy of the
project's loader (disk_image.py): which rows the loader can run, what goes on the disk for a job,
the loader's report as it arrives, in HARNESS.COM's format (or KEEPCHK.COM's, with the loader's
stdout and end lines), and the suite's Outcome of a run.

Command line: bootdisk.py qemu|bochs [options] prints the report of one run."""

import argparse
import contextlib
import os
import shutil
import sys
import tempfile
import time
from dataclasses import dataclass

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import paths  # noqa: E402, after the sys.path set-up above
import start_state  # noqa: E402, after the sys.path set-up above
from emulators import Budget, Outcome  # noqa: E402, after the sys.path set-up above
from emulators import kind_and_machine  # noqa: E402, after the sys.path set-up above
from report import parse_report  # noqa: E402, after the sys.path set-up above

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disk_image  # noqa: E402, after the sys.path set-up above

BEGIN_KEY = "machine "  # the loader's first report line starts so
END_LINE = "end\n"  # ... and this is its last

RUN_TIME_LIMIT = 20.0  # the emulator's processor seconds from start to a complete report
PICTURE_WAIT = 0.5  # seconds for the display to catch up before a screenshot


class BootdiskError(Exception):
    """The emulator gave no complete report: the message says what it did instead."""


def start_of(case):
    """The loader's start state for a row of the suite's table (cases.Harness, cases.Keeper), by
    field name."""
    return case.start()


def disk_of(job):
    """What goes on the disk for a job besides its start state (disk_image.build_image's
    keywords): for a
    keeper row, the job's files, the first of them the program that runs with the job's tail and
    reports for itself (KEEPCHK.COM); for a harness row the program alone."""
    case = job.case
    if case.kind != "keeper":
        return {"program": job.program}
    return {"files": list(job.files), "tail": b" " + job.tail.encode("ascii"),
            "program_reports": True}


def cannot_run(name, kinds, machines, case):
    """A boot-disk driver's can_run(): why it cannot run a row, or None. The loader runs the
    program once, as it is, in all of conventional memory, with handle 1 on the console or a
    file, which the schema's loader values say (start_state.FIELDS)."""
    why = kind_and_machine(name, kinds, machines, case)
    if why:
        return why
    if case.memory:
        return "the loader gives the program all conventional memory, not a small block"
    return start_state.not_loadable(start_of(case))


def lacking(commands, files=()):
    """A boot-disk driver's missing(): the commands not on PATH and the files not there, the
    loader among them."""
    return ([c for c in commands if shutil.which(c) is None]
            + [p for p in (disk_image.LOADER,) + tuple(files) if not os.path.exists(p)])


@dataclass
class Run:
    report: str  # the loader's report, complete up to its "end" line
    pictures: list  # screenshot paths (PPM), in the order taken
    seconds: float  # start of the emulator to the report
    picture_error: str = None  # why the pictures asked for were not taken


def outcome_of(job, run):
    """The suite's Outcome (emulators/__init__.py) of a run: the report, what handle 1 received
    when it was a file, and the picture."""
    outcome = Outcome("done", report=run.report, seconds=run.seconds)
    if job.case.out == "file":
        outcome.stdout = parse_report(run.report).get("stdout", b"")
    if run.pictures:
        outcome.picture = run.pictures[0]
    if run.picture_error:
        outcome.notes.append("no picture: " + run.picture_error)
    return outcome


def run_job(job, runner, **options):
    """A boot-disk driver's run(): the Outcome of runner (run_qemu, run_bochs) on the job's row,
    with the driver's options, in the job's folder, from the job's disk."""
    began = time.time()
    try:
        result = runner(start_of(job.case), folder=job.folder, **options, **disk_of(job))
    except BootdiskError as error:
        return Outcome("time-out", str(error), seconds=time.time() - began)
    return outcome_of(job, result)


def complete_report(path):
    """The report in the emulator's output file, from its first line to its end line; None
    while it is not all there. Bochs writes messages of its own around it."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    begin = text.find(BEGIN_KEY)
    end = text.find("\n" + END_LINE, begin)
    if begin < 0 or end < 0:
        return None
    return text[begin:end + 1 + len(END_LINE)]


def wait_for_report(path, proc, limit):
    """The report once its end line is there; None when the process ends or its time is up."""
    budget = Budget(proc, limit)
    while not budget.spent():
        report = complete_report(path)
        if report is not None:
            return report
        if proc.poll() is not None:
            time.sleep(0.05)  # the last bytes may still be on their way to the file
            return complete_report(path)
        time.sleep(0.02)
    return None


def await_report(name, path, proc, began, log_path):
    """The complete report that the emulator `name`, started at `began`, wrote to `path`, and the
    seconds it took; BootdiskError, with the end of its log, when none came within the limit."""
    report = wait_for_report(path, proc, RUN_TIME_LIMIT)
    if report is None:
        ended = ("ended without a complete report" if proc.poll() is not None else
                 "gave no complete report within %g s of its processor time" % RUN_TIME_LIMIT)
        raise BootdiskError("%s %s; %s said: %s" % (name, ended, name, tail_of(log_path)))
    return report, time.time() - began


def let_finish(proc, began):
    """Gives an emulator that ends itself after its report the rest of its time limit (its
    processor time since it started, as the report's)."""
    if not Budget(proc, RUN_TIME_LIMIT).wait():
        raise BootdiskError("the emulator did not end itself after its report")


def tail_of(path, lines=3):
    if not os.path.exists(path):
        return "nothing"
    with open(path, errors="replace") as f:
        said = [line.strip() for line in f if line.strip()]
    return " | ".join(said[-lines:]) if said else "nothing"


@dataclass
class Workspace:
    folder: str  # where the run keeps its files
    image: str  # the case's boot floppy in it
    own: bool  # a temporary folder, removed after the run

    def kept(self, pictures):
        """The screenshots, moved out of a temporary folder before it is removed."""
        if not self.own:
            return pictures
        kept = []
        for path in pictures:
            fd, dest = tempfile.mkstemp(prefix="brightbg-shot-", suffix=".ppm")
            os.close(fd)
            shutil.move(path, dest)
            kept.append(dest)
        return kept


@contextlib.contextmanager
def workspace(folder, emulator, start, hold, disk):
    """The Workspace of one run, with the boot floppy of the case's start state and of
    disk_image.build_image's keywords `disk` written: in `folder`, or without one in a temporary
    folder that is removed afterwards."""
    own = folder is None
    folder = folder or tempfile.mkdtemp(prefix="brightbg-%s-" % emulator)
    try:
        image = os.path.join(folder, "boot.img")
        disk_image.build_image(image, start, hold=hold, **disk)
        yield Workspace(folder, image, own)
    finally:
        if own:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    from emulators import bochs, qemu  # the drivers, which import this module
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("emulator", choices=["qemu", "bochs"])
    for f in start_state.FIELDS:
        if f.case and f.loader != (f.default,):
            parser.add_argument("--" + f.name.replace("_", "-"), dest=f.name,
                                type=type(f.default) if f.name == "out" else lambda v: int(v, 0),
                                choices=f.loader, default=f.default, help=f.text)
    parser.add_argument("--tail", help="command tail for the program (default: as a case)")
    parser.add_argument("--program", default=paths.PROGRAM)
    parser.add_argument("--vga", choices=qemu.QEMU_VGA, default="std", help="QEMU's VGA card")
    parser.add_argument("--cpu", choices=qemu.QEMU_CPU, default="486", help="QEMU's CPU model")
    parser.add_argument("--picture", action="store_true", help="take a screenshot and keep it")
    args = parser.parse_args()
    start = {f.name: getattr(args, f.name) for f in start_state.FIELDS if hasattr(args, f.name)}
    tail = None if args.tail is None else args.tail.encode()
    try:
        if args.emulator == "qemu":
            run = qemu.run_qemu(start, args.vga, args.cpu, picture=args.picture,
                                program=args.program, tail=tail)
        else:
            run = bochs.run_bochs(start, picture_times=(0,) if args.picture else (),
                                  program=args.program, tail=tail)
    except BootdiskError as e:
        print(e, file=sys.stderr)
        return 1
    sys.stdout.write(run.report)
    print("took %.2f s" % run.seconds, file=sys.stderr)
    for path in run.pictures:
        print("screenshot %s" % path, file=sys.stderr)
    return 0


if __name__ == "__main__":
    # Run as the module the drivers import, so that both raise and catch one BootdiskError.
    import bootdisk
    sys.exit(bootdisk.main())
