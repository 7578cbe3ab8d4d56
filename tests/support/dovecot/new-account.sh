#!/usr/bin/env bash
# Creates a fresh account on the test Dovecot described by ENVFILE and prints its login name.
# Its INBOX holds the fixture mail (MAIL_DIR/*.eml, in file-name order, so the first file gets UID 1),
# unread, with each message's internal date taken from its Date header. Every account has a
# Maildir and a rawlog folder of its own, so tests running at the same time never share a mailbox.
#   new-account.sh ENVFILE [--empty]
set -eEuo pipefail
trap 'rc=$?; echo "new-account.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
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
    # One process for the whole set (perl-base is always there on Debian): spawning a few tools
    # per message is slow where process creation is.
    TZ=UTC perl -e '
        use POSIX qw(mktime);
        my ($src, $cur) = @ARGV;
        my %month = (jan => 0, feb => 1, mar => 2, apr => 3, may => 4, jun => 5,
                     jul => 6, aug => 7, sep => 8, oct => 9, nov => 10, dec => 11);
        opendir(my $dh, $src) or die "$src: $!";
        my @files = sort grep { /\.eml$/ } readdir($dh);
        my $n = 0;
        for my $name (@files) {
            $n++;
            open(my $in, "<:raw", "$src/$name") or die "$name: $!";
            local $/;
            my $mail = <$in>;
            close($in);
            my $dest = sprintf("%s/%d.M%dP1.mossgate,S=%d:2,", $cur, 1700000000 + $n, $n, length($mail));
            open(my $out, ">:raw", $dest) or die "$dest: $!";
            print $out $mail;
            close($out) or die "$dest: $!";
            # Maildir takes the internal date from the file time: use the Date header.
            my ($head) = split(/\r?\n\r?\n/, $mail, 2);
            if ($head =~ /^Date:[^\n]*?(\d{1,2})\s+(\w{3})\w*\s+(\d{4})\s+(\d{1,2}):(\d\d)(?::(\d\d))?\s*([+-]\d{4})?/mi
                && exists $month{lc $2}) {
                my $t = mktime($6 // 0, $5, $4, $1, $month{lc $2}, $3 - 1900);
                if (defined $7) {
                    my $sign = substr($7, 0, 1) eq "-" ? -1 : 1;
                    $t -= $sign * (substr($7, 1, 2) * 3600 + substr($7, 3, 2) * 60);
                }
                utime($t, $t, $dest);
            }
        }
    ' "$maildir_src" "$home/Maildir/cur"
fi
chown -R "$owner" "$home" "$root/rawlog/$user"
printf '%s\n' "$user"
