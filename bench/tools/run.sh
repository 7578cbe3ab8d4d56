#!/usr/bin/env bash
# Benchmarks search_inbox (limit 20) through mossgate-cli serve against the bare IMAP exchange it
# makes, on the sandbox mailbox of scripts/with-sandbox-mailbox.sh (a private test Dovecot seeded
# with the fixture mail, in a private HOME and keyring).
#   bench/tools/run.sh [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MOSSGATE_BUILD_DIR:-$root/build/release}
cli="$build/bin/mossgate-cli"
bench="$build/bench/tools/tools_search_bench"
[ -x "$cli" ] || bash "$root/scripts/build.sh" release
if [ ! -x "$bench" ]; then
    # Built on its own when the tree's benchmark list does not include it.
    cmake -S "$root/bench/tools" -B "$build/bench-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/bench-tools" >/dev/null
    bench="$build/bench-tools/tools_search_bench"
fi

export MOSSGATE_BENCH_CLI="$cli"
bash "$root/scripts/with-sandbox-mailbox.sh" --quiet \
    bash -c 'MOSSGATE_BENCH_USER=$MOSSGATE_SANDBOX_USER exec "$0" "$@"' "$bench" "$@"
