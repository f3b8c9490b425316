#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quorvel with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(( $(nproc) * 2 ))" "$@"
