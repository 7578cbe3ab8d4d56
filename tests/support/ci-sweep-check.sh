#!/usr/bin/env bash
# CI removes the Debian 13 roots that earlier runs left (cut off at CI's time limit), with the
# set-up they left running, and nothing else: `.ci/debian13.sh sweep` on a few roots standing in
# for such leftovers, under a private prefix (MOSSGATE_CI_ROOTS):
#   gone      claimed by a run that has ended, its set-up's session still running: removed, the
#             session ended;
#   live      claimed by a run that goes on (this script): left alone;
#   busy      no claim (an older run's) and a process working in it: left alone, removed by the next
#             sweep once that process has ended;
#   idle      no claim, nothing running in it: removed.
#   tests/support/ci-sweep-check.sh
set -eEuo pipefail
trap 'rc=$?; echo "ci-sweep-check.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")/../.." && pwd)
base=$(mktemp -d /tmp/mossgate-ci-sweep.XXXXXX)
export MOSSGATE_CI_ROOTS=$base/ci
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$base"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
sweep() { bash "$here/.ci/debian13.sh" sweep >>"$base/sweep.log"; }
alive() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

for name in gone live busy idle; do
  mkdir -p "$MOSSGATE_CI_ROOTS.$name/usr/bin"
  : >"$MOSSGATE_CI_ROOTS.$name/usr/bin/tool"
done

# gone: its run ended (a process that has exited), its set-up still runs in a session of its own.
sleep 0 &
ended=$!
setsid sleep 300 </dev/null >/dev/null 2>&1 &
session=$!
started+=("$session")
for _ in $(seq 100); do [ "$(ps -o sid= -p "$session" | tr -d ' ')" = "$session" ] && break; sleep 0.01; done
[ "$(ps -o sid= -p "$session" | tr -d ' ')" = "$session" ] || fail "the stand-in set-up leads no session"
bash "$here/.ci/debian13.sh" claim "$MOSSGATE_CI_ROOTS.gone" "$ended" "$session"
wait "$ended"
printf 'a log\n' >"$MOSSGATE_CI_ROOTS.gone.log"

# live: this run goes on.
bash "$here/.ci/debian13.sh" claim "$MOSSGATE_CI_ROOTS.live" "$$" "$$"

# busy: a process works in it.
(cd "$MOSSGATE_CI_ROOTS.busy" && exec sleep 300) &
worker=$!
started+=("$worker")
for _ in $(seq 100); do [ "$(readlink "/proc/$worker/cwd")" = "$MOSSGATE_CI_ROOTS.busy" ] && break; sleep 0.01; done

sweep
[ ! -e "$MOSSGATE_CI_ROOTS.gone" ] || fail "the root of a run that ended is still there"
[ ! -e "$MOSSGATE_CI_ROOTS.gone.owner" ] && [ ! -e "$MOSSGATE_CI_ROOTS.gone.log" ] ||
  fail "the owner record or log of a removed root is still there"
for _ in $(seq 100); do alive "$session" || break; sleep 0.05; done
! alive "$session" || fail "the set-up that the ended run left running still runs"
[ -f "$MOSSGATE_CI_ROOTS.live/usr/bin/tool" ] || fail "the root of a run that goes on was removed"
[ -f "$MOSSGATE_CI_ROOTS.busy/usr/bin/tool" ] || fail "a root that a process works in was removed"
alive "$worker" || fail "the process working in an older run's root was ended"
[ ! -e "$MOSSGATE_CI_ROOTS.idle" ] || fail "an older run's root with nothing running in it is still there"

kill "$worker"
wait "$worker" 2>/dev/null || true
sweep
[ ! -e "$MOSSGATE_CI_ROOTS.busy" ] || fail "an older run's root is still there once nothing runs in it"
[ -f "$MOSSGATE_CI_ROOTS.live/usr/bin/tool" ] || fail "the root of a run that goes on was removed"
cat "$base/sweep.log"
echo "sweep removed the roots of ended runs and their set-up, and nothing in use"
