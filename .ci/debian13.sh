#!/usr/bin/env bash
# A fresh Debian 13 (trixie) root for CI, made with mmdebstrap from the Debian archive this
# machine's apt uses, with its apt settings and the certificate authorities it trusts (a proxy it
# trusts is trusted inside too). Commands run in it as root, in a mount and PID namespace of their
# own, with /proc, /sys, /dev, /dev/pts, /dev/shm and /run mounted; whatever they leave running is
# ended and every mount is undone when they end, on every path.
#   .ci/debian13.sh make ROOT        make the root in ROOT (a new or empty folder)
#   .ci/debian13.sh copy ROOT        copy this checkout's files to /root/mossgate in it (again:
#                                    what changed, keeping build trees and node_modules)
#   .ci/debian13.sh run ROOT CMD...  run CMD in /root/mossgate in it (the root is made a mount
#                                    point, so tests can make mount namespaces of their own)
#   .ci/debian13.sh remove ROOT      end what still runs in it, undo its mounts and remove it
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
action=${1:?usage: .ci/debian13.sh make|copy|run|remove ROOT [CMD...]}
root=${2:?usage: .ci/debian13.sh make|copy|run|remove ROOT [CMD...]}
shift 2
root=$(realpath -m "$root")
case "$root" in /var/tmp/?* | /tmp/?*) ;; *) echo "refusing a root outside /var/tmp and /tmp: $root" >&2; exit 2 ;; esac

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

make_root() {
    local codename archive security opts=() f
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    archive=$(source_uri "$codename")
    security=$(source_uri "$codename-security")
    archive=${archive:-http://deb.debian.org/debian}
    security=${security:-${archive%/debian}/debian-security}
    # This machine's own apt settings (no package's): how it reaches the archive.
    for f in /etc/apt/apt.conf.d/*; do
        [ -f "$f" ] && ! dpkg -S "$f" >/dev/null 2>&1 && grep -q 'Acquire' "$f" && opts+=(--aptopt="$f")
    done
    echo "Debian 13 root in $root from $archive and $security"
    mkdir -p "$root"
    # mmdebstrap mounts inside the root while it works: keep those mounts in a namespace of its own.
    unshare --mount --propagation private mmdebstrap --quiet --variant=apt --include=ca-certificates,git \
        "${opts[@]}" trixie "$root" \
        "deb $archive trixie main" "deb $archive trixie-updates main" "deb $security trixie-security main"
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
    local p pid left
    for signal in TERM KILL; do
        left=
        for p in /proc/[0-9]*; do
            pid=${p#/proc/}
            [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] || continue
            kill "-$signal" "$pid" 2>/dev/null && left=1
        done
        [ -z "$left" ] && return 0
        for _ in $(seq 50); do
            left=
            for p in /proc/[0-9]*; do
                [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && { left=1; break; }
            done
            [ -z "$left" ] && return 0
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
    *) echo "usage: .ci/debian13.sh make|copy|run|remove ROOT [CMD...]" >&2; exit 2 ;;
esac
