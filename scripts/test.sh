#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test: unit, keyring,
# integration (a real Dovecot) and end-to-end (the official MCP client), in the release
# build and again under AddressSanitizer + UndefinedBehaviorSanitizer, then the fuzzers.
#   scripts/test.sh [release] [asan] [fuzz]   only the flavours named (default: all three)
set -eEuo pipefail
trap 'rc=$?; echo "scripts/test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(release asan fuzz)
wants() { [[ " ${flavours[*]} " == *" $1 "* ]]; }
for f in "${flavours[@]}"; do
  case "$f" in release | asan | fuzz) ;; *) echo "usage: scripts/test.sh [release] [asan] [fuzz]" >&2; exit 2 ;; esac
done

bash scripts/install-deps.sh
export MOSSGATE_REAL_HOME="$HOME"

for flavour in release asan; do
  if wants "$flavour"; then bash scripts/build.sh "$flavour"; fi
done

if { wants release || wants asan; } && [ -f tests/e2e/package-lock.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi

jobs=$(nproc)
status=0
# ctest in build/FLAVOUR, then what it did not run, with the reasons: skipped tests, and the test
# cases skipped inside programs that passed (their output is kept in the report for that).
run_tests() {
  local flavour=$1 report="$root/build/$1/Testing/report.xml"
  shift
  rm -f "$report"
  "$@" --test-dir "build/$flavour" --output-on-failure -j "$jobs" --output-junit "$report" \
    --test-output-size-passed 4194304 || status=1
  python3 scripts/skipped-tests.py "$flavour" "$report"
}
for flavour in release asan; do
  wants "$flavour" || continue
  echo "== tests ($flavour)"
  run_tests "$flavour" bash scripts/with-keyring.sh ctest
done

if wants fuzz && [ -f fuzz/CMakeLists.txt ]; then
  bash scripts/build.sh fuzz  # builds only the mossgate_fuzzers target
  echo "== fuzzers"
  run_tests fuzz ctest -L fuzz
fi
exit $status
