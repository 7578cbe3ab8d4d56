#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test: unit, keyring,
# integration (a real Dovecot) and end-to-end (the official MCP client), in the release
# build and again under AddressSanitizer + UndefinedBehaviorSanitizer, then the fuzzers.
#   scripts/test.sh [release] [asan] [fuzz]   only the flavours named (default: all three)
set -euo pipefail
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
for flavour in release asan; do
  wants "$flavour" || continue
  echo "== tests ($flavour)"
  bash scripts/with-keyring.sh ctest --test-dir "build/$flavour" --output-on-failure -j "$jobs" || status=1
done

if wants fuzz && [ -f fuzz/CMakeLists.txt ]; then
  bash scripts/build.sh fuzz  # builds only the mossgate_fuzzers target
  echo "== fuzzers"
  ctest --test-dir build/fuzz -L fuzz --output-on-failure -j "$jobs" || status=1
fi
exit $status
