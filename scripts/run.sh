#!/usr/bin/env bash
# The main job: builds Mossgate and shows the helper at work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh release
cli="$root/build/release/src/cli/mossgate-cli"
if [ -x "$cli" ]; then
  "$cli" --help
else
  echo "Built the libraries; mossgate-cli is not part of this build yet."
fi
