#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every test: unit, keyring,
# integration (a real Dovecot) and end-to-end (the official MCP client), in the release
# build and again under AddressSanitizer + UndefinedBehaviorSanitizer, then the fuzzers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
export MOSSGATE_REAL_HOME="$HOME"

bash scripts/build.sh release
bash scripts/build.sh asan

if [ -f tests/e2e/package-lock.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi

jobs=$(nproc)
status=0
for flavour in release asan; do
  echo "== tests ($flavour)"
  bash scripts/with-keyring.sh ctest --test-dir "build/$flavour" --output-on-failure -j "$jobs" || status=1
done

if [ -f fuzz/CMakeLists.txt ]; then
  bash scripts/build.sh fuzz  # builds only the mossgate_fuzzers target
  echo "== fuzzers"
  ctest --test-dir build/fuzz -L fuzz --output-on-failure -j "$jobs" || status=1
fi
exit $status
