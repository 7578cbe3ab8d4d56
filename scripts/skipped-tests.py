#!/usr/bin/env python3
"""Lists what a test run did not run, with the reasons: the tests that ctest skipped or did not
run, and the GoogleTest cases skipped inside programs that passed, read from ctest's JUnit report
(ctest --output-junit, with the output of passing tests kept: --test-output-size-passed).

    scripts/skipped-tests.py LABEL JUNIT_XML
"""

import re
import sys
import xml.etree.ElementTree as ET

RUN = re.compile(r"^\[ RUN      \] (\S+)")
SKIPPED_AT = re.compile(r"^\S.*:\d+: Skipped$")
SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")
# The characters XML 1.0 cannot hold; a test's output may have any byte.
NOT_XML = re.compile("[^\t\n\r\x20-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]")


def read_report(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    return ET.fromstring(NOT_XML.sub("\ufffd", text))


def skipped_cases(output):
    """(case, reason) for each GoogleTest case that was skipped, in the order they ran."""
    cases = []
    current, reason = None, None
    for line in output.splitlines():
        if m := RUN.match(line):
            current, reason = m.group(1), None
        elif current and SKIPPED_AT.match(line):
            reason = []
        elif m := SKIPPED.match(line):
            if m.group(1) == current:
                cases.append((current, " ".join(l.strip() for l in reason or [] if l.strip())))
            current, reason = None, None
        elif reason is not None:
            reason.append(line)
    return cases


def test_reason(case):
    """Why ctest did not run a test: what it said it skipped for, else ctest's own reason."""
    output = case.findtext("system-out") or ""
    lines = [l.strip() for l in output.splitlines() if l.strip()]
    said = [l for l in lines if "skip" in l.lower()] or lines[-1:]
    element = case.find("skipped")
    ctest = element.get("message", "") if element is not None else ""
    return "; ".join(said) or ctest or "no reason given"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    label, path = sys.argv[1], sys.argv[2]
    try:
        report = read_report(path)
    except (OSError, ET.ParseError) as error:
        print(f"== not run ({label}): no report to read ({error})")
        return
    tests, cases = [], []
    for case in report.iter("testcase"):
        name = case.get("name", "?")
        if case.get("status") in ("notrun", "disabled"):
            tests.append((name, test_reason(case)))
        else:
            cases += [(name, c, r) for c, r in skipped_cases(case.findtext("system-out") or "")]
    if not tests and not cases:
        print(f"== not run ({label}): nothing; every test and test case ran")
        return
    print(f"== not run ({label}): {len(tests)} test(s), {len(cases)} test case(s)")
    for name, reason in tests:
        print(f"  {name}: {reason}")
    for name, case, reason in cases:
        print(f"  {name} {case}: {reason or 'no reason given'}")


if __name__ == "__main__":
    main()
