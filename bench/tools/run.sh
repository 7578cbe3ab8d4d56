#!/usr/bin/env bash
# Benchmarks search_inbox (limit 20) through mossgate-cli serve against the bare IMAP exchange it
# makes, on a private test Dovecot seeded with the fixture mail, in a private HOME and keyring.
#   bench/tools/run.sh [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${MOSSGATE_BUILD_DIR:-$root/build/release}
cli="$build/src/cli/mossgate-cli"
bench="$build/bench/tools/tools_search_bench"
[ -x "$cli" ] || bash "$root/scripts/build.sh" release
if [ ! -x "$bench" ]; then
    # Built on its own when the tree's benchmark list does not include it.
    cmake -S "$root/bench/tools" -B "$build/bench-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/bench-tools" >/dev/null
    bench="$build/bench-tools/tools_search_bench"
fi

export MOSSGATE_BENCH_CLI="$cli" MOSSGATE_BENCH_BIN="$bench" MOSSGATE_ROOT="$root"
# The keyring session's folder is named from inside it and removed here once it has ended.
export MOSSGATE_BENCH_SANDBOX_NOTE=$(mktemp /tmp/mossgate-bench-note.XXXXXX)
remove_sandbox() {
    local dir
    dir=$(cat "$MOSSGATE_BENCH_SANDBOX_NOTE" 2>/dev/null || true)
    case "$dir" in /tmp/mossgate-keyring.*) rm -rf "$dir" ;; esac
    rm -f "$MOSSGATE_BENCH_SANDBOX_NOTE"
}
trap remove_sandbox EXIT
bash "$root/scripts/with-keyring.sh" bash -c '
    set -euo pipefail
    dirname "$HOME" >"$MOSSGATE_BENCH_SANDBOX_NOTE"
    work=$(mktemp -d /tmp/mossgate-bench.XXXXXX)
    env="$work/dovecot.env"
    trap "bash \"$MOSSGATE_ROOT/tests/support/dovecot/stop.sh\" \"$env\" >/dev/null 2>&1 || true; rm -rf \"$work\"" EXIT
    support="$MOSSGATE_ROOT/tests/support"
    bash "$support/dovecot/make-certs.sh" "$work/certs" >/dev/null
    MOSSGATE_DOVECOT_WATCH_PID=$$ bash "$support/dovecot/start.sh" normal "$env" "$work/certs" "$support/mail" >/dev/null
    value() { sed -n "s/^$1=//p" "$env"; }
    user=$(bash "$support/dovecot/new-account.sh" "$env")
    mkdir -p "$XDG_CONFIG_HOME/com.brackwell.mossgate"
    printf "{\"email\":\"%s\",\"imapHost\":\"%s\",\"imapPort\":%s}\n" "$user" "$(value HOST)" "$(value PORT)" \
        >"$XDG_CONFIG_HOME/com.brackwell.mossgate/config.json"
    printf %s "$(value PASSWORD)" | secret-tool store --label="Mossgate bench" service com.brackwell.mossgate account "$user"
    export SSL_CERT_FILE=$(value CA_FILE) MOSSGATE_DOVECOT_ENV="$env" MOSSGATE_BENCH_USER="$user"
    "$MOSSGATE_BENCH_BIN" "$@"
' bench "$@"
