#!/usr/bin/env bash
# Starts a private Dovecot for the tests and writes its connection info to ENVFILE as KEY=VALUE
# lines: HOST, PORT, CA_FILE, UNTRUSTED_CA_FILE, PASSWORD, ROOT, RAWLOG_DIR, NEW_ACCOUNT, KIND,
# CONFIG, LOG_FILE, PID_FILE, MAIL_DIR.
#   start.sh normal|nomove ENVFILE CERTDIR MAILDIR
# The server lives in a fresh folder under mktemp -d (every folder above it must be traversable by
# the unprivileged user that runs it, which a build tree under a 0700 home is not). A watchdog stops
# it when the process that started this script (ctest) ends, so an interrupted run leaves nothing.
# stop.sh ENVFILE stops it.
set -eEuo pipefail
trap 'rc=$?; echo "start.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
kind=${1:?usage: start.sh normal|nomove ENVFILE CERTDIR MAILDIR}
envfile=${2:?}
certdir=${3:?}
maildir=${4:?}
here=$(cd "$(dirname "$0")" && pwd)
case "$kind" in normal | nomove) ;; *) echo "unknown kind: $kind" >&2; exit 2 ;; esac

# A server left over from an interrupted run on the same env file.
if [ -f "$envfile" ]; then
    bash "$here/stop.sh" "$envfile" || true
fi
mkdir -p "$(dirname "$envfile")"

if [ "$(id -u)" -eq 0 ]; then
    run_user=nobody
    run_group=$(id -gn nobody)
    run=(setpriv --reuid="$run_user" --regid="$run_group" --clear-groups)
else
    run_user=$(id -un)
    run_group=$(id -gn)
    run=()
fi
run_uid=$(id -u "$run_user")
dovecot_bin=$(command -v dovecot || echo /usr/sbin/dovecot)
run_gid=$(getent group "$run_group" | cut -d: -f3)

root=$(mktemp -d /tmp/mossgate-dovecot.XXXXXX)
chmod 0755 "$root"
mkdir -p "$root"/{run,state,log,tls,home,rawlog,acl}
cp "$certdir/server.pem" "$certdir/server.key" "$root/tls/"
chmod 0600 "$root/tls/server.key"
password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')

# Dovecot 2.4 takes settings of its own form ("2.4.1 (…)" from dovecot --version); 2.3 the older one.
version=$("$dovecot_bin" --version 2>/dev/null | cut -d' ' -f1)
form=2.3
[ "$(printf '%s\n' 2.4 "$version" | sort -V | head -n 1)" = 2.4 ] && form=2.4

# This Dovecot's capabilities after login, without MOVE (imap_capability replaces the whole list).
capabilities="IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT SORT=DISPLAY THREAD=REFERENCES"
capabilities+=" THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL CATENATE UNSELECT CHILDREN"
capabilities+=" NAMESPACE UIDPLUS LIST-EXTENDED I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES"
if [ "$form" = 2.4 ]; then
    capabilities+=" WITHIN CONTEXT=SEARCH LIST-STATUS BINARY REPLACE SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW"
    capabilities+=" SPECIAL-USE STATUS=SIZE SAVEDATE COMPRESS=DEFLATE INPROGRESS NOTIFY LITERAL+"
else
    capabilities+=" WITHIN CONTEXT=SEARCH LIST-STATUS BINARY SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE"
    capabilities+=" SAVEDATE LITERAL+ NOTIFY SPECIAL-USE"
fi
printf 'INBOX owner lrwsti\n' >"$root/acl/global-acl"

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

write_config() { # port
    local subst=(-e "s|@ROOT@|$root|g" -e "s|@USER@|$run_user|g" -e "s|@GROUP@|$run_group|g"
        -e "s|@UID@|$run_uid|g" -e "s|@GID@|$run_gid|g" -e "s|@PASSWORD@|$password|g"
        -e "s|@PORT@|$1|g" -e "s|@CAPABILITIES@|$capabilities|g")
    local suffix=
    [ "$form" = 2.4 ] && suffix=-2.4
    sed "${subst[@]}" "$here/dovecot$suffix.conf.in" >"$root/dovecot.conf"
    if [ "$kind" = nomove ]; then
        sed "${subst[@]}" "$here/nomove$suffix.conf.in" >>"$root/dovecot.conf"
    fi
}

master_alive() {
    local pid
    pid=$(cat "$root/run/master.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null
}

started=
for _ in $(seq 1 30); do
    port=$((20000 + RANDOM % 40000))
    port_open "$port" && continue
    write_config "$port"
    chown -R "$run_user:$run_group" "$root"
    rm -f "$root/run/master.pid"
    if ! "${run[@]}" "$dovecot_bin" -c "$root/dovecot.conf" </dev/null >"$root/log/attempt.log" 2>&1; then
        cat "$root/log/attempt.log" >>"$root/log/start.log"
        # A port taken between the check and the bind is worth another one; any other failure
        # (a setting this Dovecot refuses) would fail the same way again.
        grep -q 'Address already in use' "$root/log/attempt.log" && continue
        break
    fi
    for _ in $(seq 1 500); do
        port_open "$port" && { started=1; break; }
        master_alive || break
        sleep 0.01
    done
    [ -n "$started" ] && break
    [ -f "$root/run/master.pid" ] && kill -TERM "$(cat "$root/run/master.pid")" 2>/dev/null || true
done
if [ -z "$started" ]; then
    echo "Dovecot did not start; its logs:" >&2
    cat "$root/log/start.log" "$root/log/dovecot.log" >&2 2>/dev/null || true
    rm -rf "$root"
    exit 1
fi
# Failed logins would otherwise slow every later login from 127.0.0.1.
rm -f "$root/run/anvil-auth-penalty"

tmp_env=$(mktemp "$envfile.XXXXXX")
cat >"$tmp_env" <<ENV
HOST=localhost
PORT=$port
CA_FILE=$certdir/ca.pem
UNTRUSTED_CA_FILE=$certdir/other-ca.pem
PASSWORD=$password
ROOT=$root
RAWLOG_DIR=$root/rawlog
NEW_ACCOUNT=$here/new-account.sh
KIND=$kind
CONFIG=$root/dovecot.conf
LOG_FILE=$root/log/dovecot.log
PID_FILE=$root/run/master.pid
MAIL_DIR=$maildir
ENV
chmod 0644 "$tmp_env"
mv -f "$tmp_env" "$envfile"

# Watchdog: stop the server once the starting process is gone and nobody stopped it yet
# (MOSSGATE_DOVECOT_WATCH_PID names another process to outlive; 0 keeps the server running).
watch_pid=${MOSSGATE_DOVECOT_WATCH_PID:-$PPID}
if [ "$watch_pid" != 0 ]; then
    # Its own session and no inherited output, so ctest does not wait for it.
    setsid bash -c '
        while kill -0 "$1" 2>/dev/null && [ -d "$2" ]; do sleep 1; done
        [ -d "$2" ] && bash "$3/stop.sh" "$4"
    ' watchdog "$watch_pid" "$root" "$here" "$envfile" </dev/null >/dev/null 2>&1 &
fi
echo "Dovecot ($kind) on 127.0.0.1:$port, root $root"
