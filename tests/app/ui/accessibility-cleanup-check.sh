#!/usr/bin/env bash
# accessibility.sh removes its private folder (HOME, runtime and XDG folders) when it ends, and
# ends with its check's status. The check here is Python on standard input that prints HOME.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for want in 0 3; do
  status=0
  home=$(printf 'import os, sys\nprint(os.environ["HOME"])\nsys.exit(%s)\n' "$want" |
    bash "$here/accessibility.sh" /bin/true /dev/stdin) || status=$?
  [ "$status" = "$want" ] || { echo "accessibility.sh ended with $status, its check with $want" >&2; exit 1; }
  case "$home" in
    /tmp/mossgate-a11y.*/home) ;;
    *) echo "the check saw HOME=$home" >&2; exit 1 ;;
  esac
  if [ -e "${home%/home}" ]; then
    echo "accessibility.sh left ${home%/home} behind" >&2
    rm -rf "${home%/home}"
    exit 1
  fi
done
echo "accessibility.sh removed its folder after a passing and a failing check"
