"""The simulated PC's result for a case's start state, from build/host/tests/e2e/e2e_model."""

import subprocess

import paths
from report import parse_report


def predict(adapter, case):
    """(the parsed report, its text), or (None, why) when the model could not run."""
    args = [paths.MODEL, adapter, str(case.mode), str(case.rows), str(case.row), str(case.col),
            str(case.runs), case.out]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        return None, "the simulated PC did not run: %s" % (run.stderr.strip() or run.returncode)
    return parse_report(run.stdout), run.stdout
