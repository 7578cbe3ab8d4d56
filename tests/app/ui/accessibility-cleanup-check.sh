#!/usr/bin/env bash
# The scripts that run the app in a private desktop session (accessibility.sh, dark-desktop.sh)
# remove their private folder (HOME, runtime and XDG folders) when they end, and end with their
# check's status. The check here is Python on standard input that prints HOME.
set -eEuo pipefail
trap 'rc=$?; echo "accessibility-cleanup-check.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
for script in accessibility dark-desktop; do
  case "$script" in
    accessibility) args=(/bin/true /dev/stdin) ;;
    dark-desktop) args=(/bin/true /bin/true /dev/stdin) ;;
  esac
  for want in 0 3; do
    status=0
    home=$(printf 'import os, sys\nprint(os.environ["HOME"])\nsys.exit(%s)\n' "$want" |
      bash "$here/$script.sh" "${args[@]}") || status=$?
    [ "$status" = "$want" ] || { echo "$script.sh ended with $status, its check with $want" >&2; exit 1; }
    case "$home" in
      /tmp/mossgate-*.*/home) ;;
      *) echo "$script.sh's check saw HOME=$home" >&2; exit 1 ;;
    esac
    if [ -e "${home%/home}" ]; then
      echo "$script.sh left ${home%/home} behind" >&2
      rm -rf "${home%/home}"
      exit 1
    fi
  done
done
echo "accessibility.sh and dark-desktop.sh removed their folders after a passing and a failing check"
