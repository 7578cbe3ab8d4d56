#!/usr/bin/env bash
# A fresh Debian 13 (trixie) root for CI, made with mmdebstrap from the Debian archive this
# machine's apt uses, with its apt settings and the certificate authorities it trusts (a proxy it
# trusts is trusted inside too). Commands run in it as root, in a mount and PID namespace of their
# own, with /proc, /sys, /dev, /dev/pts, /dev/shm and /run mounted; whatever they leave running is
# ended and every mount is undone when they end, on every path.
#   .ci/debian13.sh prepare          install what making a root needs (mmdebstrap, the archive keys)
#                                    and check that it can work here: root, namespaces, the archive
#                                    read and its signature verified; fails at once with the reason
#   .ci/debian13.sh sweep            remove the roots that earlier runs left (see `claim`)
#   .ci/debian13.sh claim ROOT PID...  record that the runs PID... (with their start times) use ROOT
#   .ci/debian13.sh make ROOT        make the root in ROOT (a new or empty folder)
#   .ci/debian13.sh copy ROOT        copy this checkout's files to /root/mossgate in it (again:
#                                    what changed, keeping build trees and node_modules)
#   .ci/debian13.sh run ROOT CMD...  run CMD in /root/mossgate in it (the root is made a mount
#                                    point, so tests can make mount namespaces of their own)
#   .ci/debian13.sh remove ROOT      end what still runs in it, undo its mounts and remove it
set -eEuo pipefail
trap 'rc=$?; echo ".ci/debian13.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: .ci/debian13.sh prepare|sweep|claim|make|copy|run|remove [ROOT [CMD...]]"
action=${1:?$usage}
shift
fail() { echo "Debian 13 root: $*" >&2; exit 1; }
root=
if [ "$action" != prepare ] && [ "$action" != sweep ]; then
    root=${1:?$usage}
    shift
    root=$(realpath -m "$root")
    case "$root" in /var/tmp/?* | /tmp/?*) ;; *) echo "refusing a root outside /var/tmp and /tmp: $root" >&2; exit 2 ;; esac
fi
# Where CI makes its roots (ROOT.owner and ROOT.log beside each); `sweep` looks there for the ones
# earlier runs left.
ci_roots=${MOSSGATE_CI_ROOTS:-/var/tmp/mossgate-ci-debian13}

# The URI of the first enabled apt source that serves SUITE, in one-line or deb822 form.
source_uri() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        case "$f" in
            *.sources) awk -v suite="$1" '
                function flush() {
                    if (uris != "" && enabled && types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ")) {
                        split(uris, u, " "); print u[1]; found = 1; exit
                    }
                    uris = ""; suites = ""; types = ""; enabled = 1
                }
                BEGIN { enabled = 1 }
                /^[[:space:]]*$/ { flush(); next }
                /^#/ { next }
                {
                    key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
                    if (key == "types") types = $0; else if (key == "uris") uris = $0
                    else if (key == "suites") suites = $0; else if (key == "enabled") enabled = ($0 != "no")
                }
                END { if (!found) flush() }' "$f" ;;
            *) awk -v suite="$1" '$1 == "deb" {
                    i = 2
                    if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                    if ($(i + 1) == suite) { print $i; exit }
                }' "$f" ;;
        esac
    done | head -n 1
}

# The archive and security mirrors this machine's apt uses (Debian's own where it names none).
archive=
security=
mirrors() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    archive=$(source_uri "$codename")
    security=$(source_uri "$codename-security")
    archive=${archive:-http://deb.debian.org/debian}
    security=${security:-${archive%/debian}/debian-security}
}
trixie_sources() {
    printf '%s\n' "deb $archive trixie main" "deb $archive trixie-updates main" "deb $security trixie-security main"
}

# What a root needs, installed and checked before a run starts anything that takes long: a
# set-up that cannot work ends the run at once, saying why.
prepare() {
    [ "$(id -u)" -eq 0 ] || fail "making one needs root (mmdebstrap, chroot and mounts); this runs as $(id -un)"
    local refusal
    refusal=$(unshare --mount --pid --fork --propagation private true 2>&1) ||
        fail "no mount and PID namespace can be made here: $refusal"
    export DEBIAN_FRONTEND=noninteractive
    # mmdebstrap verifies the archive with this machine's apt keys: the archive keyring, at its
    # newest, holds the next release's keys too.
    local packages=(mmdebstrap debian-archive-keyring gpg) out
    # Package lists that are missing or old (a version no longer on the mirror) are fetched anew.
    if ! out=$(apt-get install -y -qq --no-install-recommends "${packages[@]}" 2>&1); then
        out=$(apt-get update -qq 2>&1) || true
        out+=$'\n'$(apt-get install -y -qq --no-install-recommends "${packages[@]}" 2>&1) ||
            { printf '%s\n' "$out" | grep -v '^$' >&2; fail "could not install ${packages[*]} (apt's words above)"; }
    fi
    command -v mmdebstrap >/dev/null || fail "mmdebstrap is not on PATH after its installation"
    mirrors
    # The release files of the suites the root is made from, read and verified by apt as mmdebstrap
    # will (this machine's apt settings and keys), without their package lists.
    local check
    check=$(mktemp -d /tmp/mossgate-ci-archive-check.XXXXXX)
    mkdir -p "$check/lists/partial"
    trixie_sources >"$check/sources.list"
    local status=0
    out=$(apt-get update -o Dir::State::Lists="$check/lists" -o Dir::Etc::SourceList="$check/sources.list" \
        -o Dir::Etc::SourceParts=/nonexistent -o Acquire::IndexTargets::deb::Packages::DefaultEnabled=false \
        -o Acquire::IndexTargets::deb::Translations::DefaultEnabled=false -o Acquire::Languages=none \
        -o APT::Update::Error-Mode=any -o APT::Sandbox::User=root -o Debug::NoLocking=1 2>&1) || status=$?
    rm -rf "$check"
    if [ "$status" -ne 0 ] || grep -q '^E:' <<<"$out"; then
        printf '%s\n' "$out" | grep -E '^(Err|W|E):|^  ' >&2 || printf '%s\n' "$out" >&2
        fail "Debian 13 cannot be had from $archive and $security (apt's words above)"
    fi
    echo "Debian 13 root: mmdebstrap $(dpkg-query -W -f='${Version}' mmdebstrap), archive keys" \
        "$(dpkg-query -W -f='${Version}' debian-archive-keyring), trixie verified at $archive and $security"
}

# The start time of a process (clock ticks since boot), empty when there is none: with the number,
# it names one process, never a later one that got the same number.
start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    set -- $stat
    echo "${20}"
}

# Records who uses ROOT, beside it: the run (RUN) and the set-up it started in a session of its
# own (SESSION), each by number and start time.
claim() {
    printf 'run %s %s\nsession %s %s\n' "$1" "$(start_time "$1")" "$2" "$(start_time "$2")" >"$root.owner"
}

# Whether the recorded process of KIND in OWNER_FILE still runs (the same number and start time).
recorded_alive() {
    local kind pid start
    while read -r kind pid start; do
        [ "$kind" = "$2" ] && [ -n "$start" ] && [ "$(start_time "$pid")" = "$start" ] && { echo "$pid"; return 0; }
    done <"$1"
    return 1
}

# The processes whose root is ROOT.
rooted_in() {
    # find fails on the processes that end while it reads /proc, and those are none of them.
    { find /proc/[0-9]*/root -maxdepth 0 -lname "$1" -printf '%h\n' 2>/dev/null || true; } | sed 's#^/proc/##'
}

# The processes that run in ROOT: their root or working folder is in it.
runs_in() {
    { find /proc/[0-9]*/root /proc/[0-9]*/cwd -maxdepth 0 \( -lname "$1" -o -lname "$1/*" \) -printf '%h\n' \
        2>/dev/null || true; } | sed 's#^/proc/##' | sort -un
}

# Whether any process of session SID still runs (a zombie has ended).
session_running() {
    { ps -o stat= -s "$1" 2>/dev/null || true; } | grep -q '^[^Z]'
}

# Whether any process has FILE open.
held_open() {
    { find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$1" -print -quit 2>/dev/null || true; } | grep -q .
}

# The roots that earlier runs left, cut off before they could remove them (CI's time limit): a
# root whose runs have all ended is removed, with what its runs left running (the set-up's session,
# recorded as one of them, and whatever runs in the root). One that a running run claims is left
# alone, and so is one that no run claims (an older run's) while anything runs in it.
sweep() {
    local d owner pid left
    for d in "$ci_roots".*; do
        [ -d "$d" ] || continue
        owner="$d.owner"
        if [ -f "$owner" ]; then
            if recorded_alive "$owner" run >/dev/null; then
                echo "Debian 13 root: $d belongs to a run that still goes on; left alone"
                continue
            fi
            # The set-up's session, still running, is what that run left: its own process group.
            if pid=$(recorded_alive "$owner" session); then
                echo "Debian 13 root: ending the set-up that an earlier run left running (session $pid)"
                kill -TERM -- "-$pid" 2>/dev/null || true
                for _ in $(seq 100); do session_running "$pid" || break; sleep 0.1; done
                kill -KILL -- "-$pid" 2>/dev/null || true
            fi
        elif left=$(runs_in "$d") && [ -n "$left" ]; then
            echo "Debian 13 root: $d, left by an earlier run, is still in use (process $(echo $left)); left alone"
            continue
        fi
        echo "Debian 13 root: removing $d, left by an earlier run"
        if bash "$here/.ci/debian13.sh" remove "$d"; then rm -f "$owner" "$d.log"; fi
    done
    # What a removed root left beside it.
    for d in "$ci_roots".*.owner; do
        [ -f "$d" ] && [ ! -e "${d%.owner}" ] && ! recorded_alive "$d" run >/dev/null && rm -f "$d" "${d%.owner}.log"
    done
    # Set-up logs of older runs, once nothing writes them.
    for d in "$ci_roots"-setup.*; do
        [ -f "$d" ] || continue
        held_open "$d" || rm -f "$d"
    done
}

make_root() {
    local opts=() sources=() f
    mirrors
    mapfile -t sources < <(trixie_sources)
    # This machine's own apt settings (no package's): how it reaches the archive.
    for f in /etc/apt/apt.conf.d/*; do
        [ -f "$f" ] && ! dpkg -S "$f" >/dev/null 2>&1 && grep -q 'Acquire' "$f" && opts+=(--aptopt="$f")
    done
    echo "Debian 13 root in $root from $archive and $security"
    mkdir -p "$root"
    # mmdebstrap mounts inside the root while it works: keep those mounts in a namespace of its own.
    unshare --mount --propagation private mmdebstrap --quiet --variant=apt --include=ca-certificates,git \
        "${opts[@]}" trixie "$root" "${sources[@]}"
    printf '127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    if [ -d /usr/local/share/ca-certificates ]; then
        cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
        chroot "$root" /usr/sbin/update-ca-certificates >/dev/null
    fi
}

copy_tree() {
    local dest="$root/root/mossgate" stage
    stage=$(mktemp -d "$root/root/.copy.XXXXXX")
    # The files git knows (with their changes), as a fresh clone has them: no build trees.
    (cd "$here" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$stage"
    if [ ! -d "$dest" ]; then
        mv "$stage" "$dest"
        return
    fi
    # Into an earlier copy only what differs, with a new time, so that its build trees stay right.
    (cd "$stage" && find . ! -type d -print0) | while IFS= read -r -d '' f; do
        cmp -s "$stage/$f" "$dest/$f" 2>/dev/null && continue
        mkdir -p "$(dirname "$dest/$f")"
        cp -P --preserve=mode "$stage/$f" "$dest/$f"
    done
    (cd "$dest" && find . \( -path ./build -o -name node_modules \) -prune -o ! -type d -print0) |
        while IFS= read -r -d '' f; do
            [ -e "$stage/$f" ] || [ -L "$stage/$f" ] || rm -f "$dest/$f"
        done
    rm -rf "$stage"
}

# Inside the namespaces (this shell is their first process): mount, run, then end whatever the
# command left running and undo the mounts, whatever happens.
run_inside() {
    mounted=()
    undo() {
        local i
        trap - INT TERM
        # Every other process of this PID namespace: daemons the tests started, or the command
        # itself when this shell was told to stop.
        kill -TERM -1 2>/dev/null || true
        for _ in $(seq 50); do kill -0 -1 2>/dev/null || break; sleep 0.1; done
        kill -KILL -1 2>/dev/null || true
        wait 2>/dev/null || true
        for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
            umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
        done
    }
    trap undo EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    mnt() { # target, mount arguments...
        local target=$1
        shift
        mount "$@" "$target"
        mounted+=("$target")
    }
    mnt "$root" --bind "$root"
    mnt "$root/proc" -t proc proc
    mnt "$root/sys" --rbind /sys
    mount --make-rslave "$root/sys"
    mnt "$root/dev" --bind /dev
    mnt "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts
    mnt "$root/dev/ptmx" --bind "$root/dev/pts/ptmx"
    mnt "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
    mnt "$root/run" -t tmpfs -o mode=0755,nosuid,nodev tmpfs
    # In the background, so a signal to this shell is handled at once.
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${CI:+CI=$CI} \
        bash -c 'cd /root/mossgate 2>/dev/null || cd /root; exec "$@"' run "$@" <&0 &
    local status=0
    wait $! || status=$?
    return $status
}

# Ends every process whose root is this root (from an earlier run that was cut short).
end_processes() {
    local pids
    for signal in TERM KILL; do
        pids=$(rooted_in "$root")
        [ -n "$pids" ] || return 0
        kill "-$signal" $pids 2>/dev/null || true
        for _ in $(seq 50); do
            [ -n "$(rooted_in "$root")" ] || return 0
            sleep 0.1
        done
    done
}

remove_root() {
    [ -e "$root" ] || return 0
    end_processes
    # Mounts left in this namespace (none when every run went through run_inside), deepest first.
    findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r) == 1' | sort -r | while read -r m; do
        umount -R "$m" 2>/dev/null || umount -R -l "$m" 2>/dev/null || true
    done
    if findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r) == 1' | grep -q .; then
        echo "still mounted under $root; left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
}

case "$action" in
    prepare) prepare ;;
    sweep) sweep ;;
    claim) claim "$@" ;;
    make) make_root ;;
    copy) copy_tree ;;
    run)
        [ $# -gt 0 ] || { echo "usage: .ci/debian13.sh run ROOT CMD..." >&2; exit 2; }
        export root
        export -f run_inside
        # A PID namespace: when the command ends, the kernel ends all it left running.
        exec unshare --mount --pid --fork --kill-child=TERM --propagation private bash -c 'set -euo pipefail; run_inside "$@"' run "$@"
        ;;
    remove) remove_root ;;
    *) echo "$usage" >&2; exit 2 ;;
esac
