"""The simulated PC's result for a case's start state, from build/host/tests/e2e/model/e2e_model."""

import subprocess

import paths
import start_state
from report import parse_report, start_values


def predict(adapter, case):
    """(the parsed report, its text), or (None, why) when the model could not run."""
    args = [paths.MODEL, adapter] + [str(n) for n in start_state.numbers(start_values(case))]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        return None, "the simulated PC did not run: %s" % (run.stderr.strip() or run.returncode)
    return parse_report(run.stdout), run.stdout
