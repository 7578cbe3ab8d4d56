#!/usr/bin/env bash
# Runs a test program in a private network and mount namespace of its own (only a loopback
# interface, still down; mounts made inside stay inside), with MOSSGATE_PRIVATE_NETWORK=1 set.
# Where the namespaces cannot be made (not root, or unshare refused), it runs the program where it
# is with MOSSGATE_PRIVATE_NETWORK_MISSING saying why, for the program to skip.
#   in-private-network.sh PROGRAM [ARGS...]
# The namespaces end with the last process in them: nothing made inside outlives the program.
set -eEuo pipefail
trap 'rc=$?; echo "in-private-network.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
[ $# -gt 0 ] || { echo "usage: in-private-network.sh PROGRAM [ARGS...]" >&2; exit 2; }

if [ "$(id -u)" -ne 0 ]; then
    MOSSGATE_PRIVATE_NETWORK_MISSING="a private network namespace needs root (unshare -m -n), and this runs as $(id -un)" \
        exec "$@"
fi
if ! refusal=$(unshare -m -n --propagation private true 2>&1); then
    MOSSGATE_PRIVATE_NETWORK_MISSING="unshare -m -n refused here: $refusal" exec "$@"
fi
MOSSGATE_PRIVATE_NETWORK=1 exec unshare -m -n --propagation private -- "$@"
