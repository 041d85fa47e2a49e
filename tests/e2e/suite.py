#!/usr/bin/env python3
"""Runs every case of the table (cases.py) on each emulator it names, all emulators at once:
compares each harness report with the simulated PC's, checks the colours in screenshots, and
prints one line a case and emulator, closing with the count of passes and failures."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # leave no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "rig"))  # the emulation rig: drivers, names, report format
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import checks  # noqa: E402, after the sys.path set-up above
import emulators  # noqa: E402, after the sys.path set-up above
import keeper  # noqa: E402, after the sys.path set-up above
import model  # noqa: E402, after the sys.path set-up above
import paths  # noqa: E402, after the sys.path set-up above
import pictures  # noqa: E402, after the sys.path set-up above
import report  # noqa: E402, after the sys.path set-up above
import start_state  # noqa: E402, after the sys.path set-up above
from cases import CASES  # noqa: E402, after the sys.path set-up above
from report import parse_report  # noqa: E402, after the sys.path set-up above

# A cleared screen in mode 3, where a direct run with a picture starts.
CLEARED_COLUMNS, CLEARED_ROWS = 80, 25


def waived_by(case, driver):
    return frozenset().union(*(limit.waives for limit in limits_of(case, driver)))


def judge(case, driver, outcome):
    """Every failed check of a run, as (check, text), and the texts kept of a failed one."""
    fails = [("machine", text) for text in outcome.machine_fails]
    kept = {}
    if outcome.ended != "done":
        return [("completes", "%s: %s" % (outcome.ended, outcome.detail))] + fails, None, kept
    waived = waived_by(case, driver)
    emu = None
    if case.kind == "harness":
        if outcome.report is None:
            return fails + [("report", "the harness left no report")], None, kept
        kept["emulator.txt"] = outcome.report
        emu = parse_report(outcome.report)
        proof = driver.SIGNATURES[case.machine]
        if emu["machine"] is None or not proof(emu["machine"]):
            fails.append(("machine", "%s did not run machine=%s: %s" % (
                driver.NAME, case.machine, emu["machine"] and emu["machine"]["line"])))
        if case.memory:
            fails += [("memory", t) for t in checks.memory(case, emu, outcome.stdout, waived)]
        if case.program in paths.KEEPER_MAPS:
            # The keeper in a small block. The simulated PC models BRIGHTBG under the harness (and
            # the keeper in the host tests); refused, checks.refusal() is what it must show.
            if checks.stays_resident(case):
                fails += [("run", t) for t in keeper.check_block_install(emu, outcome.stdout)]
        else:
            predicted, text = model.predict(driver.MACHINES[case.machine], case)
            if predicted is None:
                fails.append(("model", text))
            elif case.memory == "short":
                pass  # refused before it starts: checks.refusal() is what it must show
            else:
                kept["model.txt"] = text
                fails += [("run", t) for t in checks.expectations(
                    case, emu, predicted, outcome.stdout)]
                fails += [("model", t) for t in checks.differential(
                    case, emu, predicted, outcome.stdout, waived)]
        fails += [("intact", t) for t in checks.intact(case, emu)]
    elif case.kind == "keeper":
        if outcome.report is None:
            return fails + [("report", "KEEPCHK.COM left no report")], None, kept
        kept["emulator.txt"] = outcome.report
        emu = keeper.parse(outcome.report)
        proof = driver.SIGNATURES[case.machine]
        if emu["machine"] is None or not proof(emu["machine"]):
            fails.append(("machine", "%s did not run machine=%s" % (driver.NAME, case.machine)))
        else:
            fails += [("keeper", t) for t in keeper.check_steps(case, emu, waived)]
        link_map = paths.KEEPER_MAPS[case.program]
        fails += [("install", t) for t in keeper.check_install(case, emu, link_map)]
        fails += [("stack", t) for t in keeper.check_stack(case, emu, link_map)]
        fails += [("busy", t) for t in keeper.check_busy(case, emu, link_map)]
        fails += [("nested", t) for t in keeper.check_nested(case, emu)]
        fails += [("search", t) for t in keeper.check_search(case, emu)]
        fails += [("inside", t) for t in keeper.check_inside(case, emu)]
        fails += [("suspend", t) for t in keeper.check_suspend(case, emu)]
        fails += [("amis", t) for t in keeper.check_amis(case, emu)]
        fails += [("uninstall", t) for t in keeper.check_uninstall(case, emu)]
        fails += [("stdout", t) for t in keeper.check_stdout(emu, outcome.stdout)]
    else:
        fails += [("status", t) for t in checks.direct_status(
            case, outcome.status, outcome.status_shown)]
        fails += [("stdout", t) for t in checks.direct_stdout(case, outcome.stdout)]
    if case.picture and "pixels" not in waived:
        if outcome.picture is None:
            fails.append(("pixels", "no screenshot"))
        elif emu is not None:
            fails += [("pixels", t) for t in pictures.check(
                outcome.picture, emu["cols"], emu["rows"], pictures.lines_in_report(emu))]
        else:
            fails += [("pixels", t) for t in pictures.check(
                outcome.picture, CLEARED_COLUMNS, CLEARED_ROWS,
                pictures.lines_on_cleared_screen())]
    return fails, emu, kept


def verdict(case, fails, waived=frozenset()):
    """Whether the case passed, its failures left to show, and notes on a control's checks: a
    control passes when each of its checks fails (with control_any, one of them), and no
    other (where its fault wrecks the program, whatever else fails). A check an emulator's limit
    waives is not made, so it is not asked to fail."""
    control = case.control - waived
    if not control:
        return not fails, fails, []
    failed = {check for check, _ in fails}
    notes = ["control: its %s check failed as it must: %s" % (
        check, next(t for c, t in fails if c == check))
        for check in sorted(control) if check in failed]
    # A control whose fault wrecks the program may fail any other check too.
    wrecked = getattr(case, "wrecks", False)
    left = [] if wrecked else [(c, t) for c, t in fails if c not in control]
    if case.control_any and not failed & control:
        left.append(("control", "none of its checks %s failed" % "/".join(sorted(control))))
    elif not case.control_any:
        left += [(check, "did not fail in this control") for check in sorted(control)
                 if check not in failed]
    return not left, left, notes


def limits_of(case, driver):
    return [limit for limit in driver.LIMITS if limit.applies(case)]


def summary(case, emu, outcome):
    if case.kind == "keeper":
        parts = [case.machine, case.program]
        if emu and emu["steps"]:
            parts.append("after each step ac/0065h " + " ".join(
                "%02X/%02X" % (st["ac"], st["crt"]) for st in emu["steps"]))
        blocks = [b for b in (emu or {}).get("mcb", {}).get("installed", [])
                  if b["name"] == "BRIGHTKP"]
        if blocks:
            parts.append("resident %d paragraphs" % blocks[0]["size"])
        for ax, d in sorted((emu or {}).get("depth", {}).items()):
            parts.append("AX=%04X depth %d/%d bytes" % (ax, d["before"], d["installed"]))
        if emu and emu.get("caller-depth") is not None:
            parts.append("the switch %d bytes into the caller's stack" % emu["caller-depth"])
        if emu and emu.get("busy"):
            parts.append("busy timer: %(count)d mode sets, %(ticks)d ticks, %(landings)d inside "
                         "the keeper's calls" % emu["busy"])
        if emu and emu.get("nested"):
            parts.append("%(nested)d mode sets inside the keeper's calls" % emu["nested"])
    elif case.kind == "direct":
        parts = [case.machine, "cpu=%s" % (case.cpu or "auto"), case.program,
                 "stdout=%s" % case.out]
        if outcome.status_shown is not None:
            parts.append("status %s" % outcome.status_shown)
        if outcome.stdout is not None:
            parts.append("stdout %d bytes" % len(outcome.stdout))
    else:
        parts = ["code %d" % case.code, case.machine]
        start = case.start()
        if (case.row, case.col) != (0, 0):
            parts.append("cursor %d,%d" % (case.row, case.col))
        parts += start_state.shown(start)
        if case.program != "BRIGHTBG.COM":
            parts.append(case.program)
        if case.memory:
            parts.append("block of %d paragraphs" % report.block_paragraphs(case))
            if emu and emu.get("memory"):
                parts.append("stack used %d bytes" % emu["memory"]["stack"])
        if emu and emu["runs"]:
            parts.append("int 10h calls " + "/".join(
                str(r["calls"]) for _, r in sorted(emu["runs"].items())))
        if outcome.stdout:
            parts.append("stdout %d bytes" % len(outcome.stdout))
    if case.picture:
        parts.append("picture")
    if outcome.ended != "done":
        parts.append(outcome.ended)
    return ", ".join(parts)


def job_of(case, program, folder, picture, variant):
    """The driver's job for a case: a keeper row's also names KEEPCHK.COM, which runs the keeper
    build under the name it knows it by and reports for itself, with its command tail."""
    if case.kind != "keeper":
        return emulators.Job(case, program, folder, picture, variant)
    return emulators.Job(case, program, folder, picture, variant,
                         files=((keeper.CHECKER_NAME, keeper.CHECKER),
                                (keeper.KEEPER_NAME, program)),
                         tail=keeper.checker_arguments(paths.KEEPER_MAPS[case.program], picture))


def run_job(case, driver, variant, program, keep_all):
    folder = tempfile.mkdtemp(prefix="brightbg-e2e-")
    waived = waived_by(case, driver)
    try:
        try:
            outcome = driver.run(job_of(case, program, folder,
                                        case.picture and "pixels" not in waived, variant))
        except Exception as error:  # a fault of the suite or the driver, shown as the case's
            outcome = emulators.Outcome("crash", "%s: %s" % (type(error).__name__, error))
        fails, emu, kept = judge(case, driver, outcome)
        passed, shown, notes = verdict(case, fails, waived)
        name = emulators.label(driver, variant)
        if not passed or keep_all:
            keep(case, name, outcome, kept)
        line = "%-4s %-19s %-26s %s [%.1f s]" % (
            "PASS" if passed else "FAIL", name, case.name,
            summary(case, emu, outcome), outcome.seconds)
        more = outcome.notes + notes + ["%s: %s" % f for f in shown]
        return passed, "\n".join([line] + ["       " + m for m in more])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def keep(case, name, outcome, kept):
    where = os.path.join(paths.KEEP, name.replace("/", "-"), case.name)
    os.makedirs(where, exist_ok=True)
    for name, text in kept.items():
        with open(os.path.join(where, name), "w") as f:
            f.write(text)
    if outcome.stdout is not None:
        with open(os.path.join(where, "stdout.bin"), "wb") as f:
            f.write(outcome.stdout)
    if outcome.picture and os.path.exists(outcome.picture):
        subprocess.run(["convert", outcome.picture, os.path.join(where, "screenshot.png")],
                       capture_output=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("names", nargs="*", help="run only these cases")
    parser.add_argument("-e", "--emulator", action="append", choices=emulators.DRIVER_NAMES,
                        help="run only on this emulator (may be given more than once)")
    parser.add_argument("--keep-all", action="store_true",
                        help="keep reports and screenshots of passing cases too")
    parser.add_argument("--program", help="the BRIGHTBG.COM to test (default: the build's)")
    args = parser.parse_args()
    drivers = {n: d for n, d in emulators.drivers().items()
               if not args.emulator or n in args.emulator}
    program = os.path.abspath(args.program) if args.program else paths.PROGRAM
    unknown = set(args.names) - {c.name for c in CASES}
    if unknown:
        print("no such case: " + ", ".join(sorted(unknown)))
        return 2
    jobs = [(case, drivers[name], variant) for case in CASES
            if not args.names or case.name in args.names
            for name in case.on if name in drivers for variant in emulators.variants(drivers[name])]
    refused = sorted({"case %s on %s: %s" % (case.name, driver.NAME, why)
                      for case, driver, _ in jobs for why in [driver.can_run(case)] if why})
    if refused:
        print("\n".join(refused))
        return 2
    if any(c.kind == "keeper" for c, _, _ in jobs):
        needed_keeper = {keeper.CHECKER} | set(paths.KEEPER_MAPS.values())
    else:
        needed_keeper = set()
    needed = {paths.MODEL, paths.HARNESS} | needed_keeper | {
        program if c.program == "BRIGHTBG.COM" else paths.PROGRAMS[c.program] for c, _, _ in jobs}
    # The program's memory need, for the block's size.
    needed |= {report.program_map(c) for c, _, _ in jobs if c.kind == "harness" and c.memory}
    lacking = sorted(p for p in needed if not os.path.exists(p))
    lacking += ["%s: %s" % (d.NAME, m) for d in {d for _, d, _ in jobs} for m in d.missing()]
    if lacking:
        print("missing (run make first): " + "; ".join(lacking))
        return 2

    shutil.rmtree(paths.KEEP, ignore_errors=True)
    cores = len(os.sched_getaffinity(0))
    pools = {name: ThreadPoolExecutor(max_workers=max(1, d.SLOTS * cores))
             for name, d in drivers.items()}
    start = time.time()
    # Runs that must not come to an end wait out their whole time limit: they start first.
    order = sorted(range(len(jobs)), key=lambda i: "completes" not in jobs[i][0].control)
    futures = {}
    for i in order:
        case, driver, variant = jobs[i]
        program_path = program if case.program == "BRIGHTBG.COM" else paths.PROGRAMS[case.program]
        futures[i] = pools[driver.NAME].submit(run_job, case, driver, variant, program_path,
                                               args.keep_all)
    passed = failed = 0
    for i in range(len(jobs)):
        ok, text = futures[i].result()
        passed += ok
        failed += not ok
        print(text, flush=True)
    for pool in pools.values():
        pool.shutdown()
    # Each known limit once, after the cases, with the runs it touched on each emulator (a
    # limit of the hardware itself belongs to several).
    touched = {}
    for case, driver, _ in jobs:
        for limit in limits_of(case, driver):
            runs = touched.setdefault(limit, {})
            runs[driver.NAME] = runs.get(driver.NAME, 0) + 1
    if touched or any(driver.NOT_EMULATED for driver in drivers.values()):
        print("what the emulators cannot show or run (expected; the cases allow for it):")
    for limit, runs in touched.items():
        print("limit (%s): %s" % (", ".join(
            "%s, %d run%s" % (name, n, "s"[n == 1:]) for name, n in runs.items()), limit.text))
    for driver in drivers.values():
        for note in driver.NOT_EMULATED:
            print("limit (%s, not emulated): %s" % (driver.NAME, note))
    if failed:
        print("failed cases kept in %s" % paths.KEEP)
    print("emulator suite took %.1f s" % (time.time() - start))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
