#!/usr/bin/env python3
"""Counts the cases of a CTest run from its JUnit file: prints "PASSED FAILED".

A CTest test is one program, but the verdict counts cases:
- a GoogleTest program: its test cases ("[  PASSED  ] N tests.", "[  FAILED  ] N
  tests, listed below:");
- a test script: its last line "N passed, N failed" (end-to-end cases, checks of
  the executable);
- anything else: one case.
A test that CTest saw fail (a crash, a sanitizer report at exit, a time-out) is
at least one failed case, whatever its output said; a test that did not run is
one failed case. A missing or unreadable file is one failed case too: a run
that reported nothing must not pass.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_RAN = re.compile(r"^\[==========\] (\d+) tests? from .* ran\.", re.M)
GTEST_PASSED = re.compile(r"^\[  PASSED  \] (\d+) tests?\.", re.M)
GTEST_FAILED = re.compile(r"^\[  FAILED  \] (\d+) tests?, listed below:", re.M)
SCRIPT_VERDICT = re.compile(r"^(\d+) passed, (\d+) failed$", re.M)


def count_test(status, output):
    """(passed, failed) of one CTest test."""
    ran_ok = status == "run"
    if GTEST_RAN.search(output):
        passed = sum(int(n) for n in GTEST_PASSED.findall(output))
        failed = sum(int(n) for n in GTEST_FAILED.findall(output))
    else:
        verdicts = SCRIPT_VERDICT.findall(output)
        if verdicts:
            passed, failed = (int(n) for n in verdicts[-1])
        else:
            passed, failed = (1, 0) if ran_ok else (0, 1)
    if not ran_ok and failed == 0:
        failed = 1
    if ran_ok and passed + failed == 0:
        failed = 1  # ran and counted nothing
    return passed, failed


def main(paths):
    passed = failed = 0
    for path in paths:
        try:
            root = ElementTree.parse(path).getroot()
        except (OSError, ElementTree.ParseError) as error:
            print(f"count_cases: {path}: {error}", file=sys.stderr)
            failed += 1
            continue
        cases = list(root.iter("testcase"))
        if not cases:
            print(f"count_cases: {path}: no test ran", file=sys.stderr)
            failed += 1
        for case in cases:
            out = case.find("system-out")
            p, f = count_test(case.get("status", ""), out.text or "" if out is not None else "")
            if f:
                print(f"count_cases: {case.get('name')}: {p} passed, {f} failed", file=sys.stderr)
            passed += p
            failed += f
    print(passed, failed)


if __name__ == "__main__":
    main(sys.argv[1:])
