#!/usr/bin/env bash
# scripts/skipped-tests.py lists what a ctest run did not run, with the reasons: a test skipped as
# a whole (its skip code) and a GoogleTest case skipped inside a program that passed, read from the
# JUnit report of a real ctest run of skipped-stand-ins/ (stand-ins printing what such tests print).
#   tests/support/skipped-tests-check.sh
set -eEuo pipefail
trap 'rc=$?; echo "skipped-tests-check.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/mossgate-skipped-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$here/skipped-stand-ins" -B "$work/build" >/dev/null
ctest --test-dir "$work/build" --output-junit "$work/report.xml" --test-output-size-passed 4194304 \
  >"$work/ctest.out" 2>&1 || true
python3 "$here/../../scripts/skipped-tests.py" stand-ins "$work/report.xml" >"$work/list"
cat "$work/list"
expected='== not run (stand-ins): 1 test(s), 2 test case(s)
  needs_root: skipped: a private network namespace needs root
  passes_with_skips Keyring.LocksTheCollection: needs scripts/with-keyring.sh
  passes_with_skips Cgroup.FindsTheUnit: no writable cgroup v2 hierarchy (needs root)'
[ "$(cat "$work/list")" = "$expected" ] || fail "the list is not the expected one:
$expected"
python3 "$here/../../scripts/skipped-tests.py" none "$work/missing.xml" | grep -q 'no report to read' ||
  fail "a missing report is not said"
echo "skipped tests and test cases listed with their reasons"
