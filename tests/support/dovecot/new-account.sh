#!/usr/bin/env bash
# Creates a fresh account on the test Dovecot described by ENVFILE and prints its login name.
# Its INBOX holds the fixture mail (MAIL_DIR/*.eml, in file-name order, so the first file gets UID 1),
# unread, with each message's internal date taken from its Date header. Every account has a
# Maildir and a rawlog folder of its own, so tests running at the same time never share a mailbox.
#   new-account.sh ENVFILE [--empty]
set -euo pipefail
envfile=${1:?usage: new-account.sh ENVFILE [--empty]}
seed=1
[ "${2:-}" = --empty ] && seed=
value() { sed -n "s/^$1=//p" "$envfile"; }
root=$(value ROOT)
maildir_src=$(value MAIL_DIR)
[ -d "$root/home" ] || { echo "no test server at $envfile" >&2; exit 1; }

owner=$(stat -c %u:%g "$root/home")
while :; do
    user="user-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')@mossgate.test"
    mkdir "$root/home/$user" 2>/dev/null && break
done
home="$root/home/$user"
mkdir -p "$home/Maildir/cur" "$home/Maildir/new" "$home/Maildir/tmp" "$root/rawlog/$user"

if [ -n "$seed" ] && [ -d "$maildir_src" ]; then
    n=0
    while IFS= read -r -d '' file; do
        n=$((n + 1))
        size=$(stat -c %s "$file")
        dest="$home/Maildir/cur/$((1700000000 + n)).M${n}P1.mossgate,S=$size:2,"
        cp "$file" "$dest"
        # Maildir's internal date is the file's modification time.
        date=$(sed -n '/^$/q; s/^[Dd][Aa][Tt][Ee]:[[:space:]]*//p' "$file" | head -n 1)
        [ -n "$date" ] && touch -d "$date" "$dest" 2>/dev/null || true
    done < <(find "$maildir_src" -maxdepth 1 -name '*.eml' -print0 | sort -z)
fi
chown -R "$owner" "$home" "$root/rawlog/$user"
printf '%s\n' "$user"
