#!/usr/bin/env bash
# Stops the Dovecot described by ENVFILE (written by start.sh) and removes its root and ENVFILE.
set -uo pipefail
envfile=${1:?usage: stop.sh ENVFILE}
[ -f "$envfile" ] || exit 0
root=$(sed -n 's/^ROOT=//p' "$envfile")
pidfile=$(sed -n 's/^PID_FILE=//p' "$envfile")

alive() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

if [ -n "$pidfile" ] && [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    if [ -n "$pid" ] && alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 1 200); do alive "$pid" || break; sleep 0.025; done
        alive "$pid" && kill -KILL "$pid" 2>/dev/null
    fi
fi
# Only ever remove what start.sh made.
case "$root" in /tmp/mossgate-dovecot.*) rm -rf "$root" ;; esac
rm -f "$envfile"
exit 0
