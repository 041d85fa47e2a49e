"""The closing lines of the project's check scripts: one line a check, what it found indented
below it, then the count, as "N passed, N failed"."""


def report(suite, results):
    """Prints (name, problems) pairs for `suite` and returns the exit status: 1 if any check
    found a problem."""
    failed = 0
    for name, found in results:
        print("%s %s: %s" % ("ok  " if not found else "FAIL", suite, name))
        for line in found:
            print("     " + line)
        failed += bool(found)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0
