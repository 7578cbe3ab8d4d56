#!/usr/bin/env bash
# Configures and builds one flavour of the tree: release (default), asan or fuzz (the fuzzers
# and the libraries they need, nothing else).
set -eEuo pipefail
trap 'rc=$?; echo "build.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $rc" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
dir="$root/build/$flavour"
targets=()
# Debug information is line tables and function names (-g1): all that backtraces, gdb's stack and
# the sanitizers' reports need, at about two thirds of the compile time of full information.
release_flags="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "$release_flags") ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DMOSSGATE_SANITIZE=ON -DMOSSGATE_BENCH=OFF
                 "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1") ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "$release_flags" -DMOSSGATE_FUZZ=ON -DMOSSGATE_TESTS=OFF
                 -DMOSSGATE_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++)
           targets=(--target mossgate_fuzzers) ;;
  *) echo "usage: scripts/build.sh [release|asan|fuzz]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
