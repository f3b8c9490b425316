#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quorvel on its local defaults and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}
cmake --preset local
cmake --build --preset local -j "$(nproc)"
exec build/local/bin/quorvel "$@"
