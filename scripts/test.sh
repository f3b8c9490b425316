#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quorvel with its tests and runs every test.
# Extra arguments go to ctest (for example `-L host` for one area). Fails when
# the build fails, when any test fails, and when no test matches.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}
# Paths relative to the checkout, so another clone of the tree reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Debug builds would otherwise hash the working folder, so no other clone hits.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
# The Debian package of this build (build/ci/package/quorvel_*.deb).
cpack --config build/ci/CPackConfig.cmake -B build/ci/package >/dev/null
ctest --preset ci --no-tests=error -j "$(( $(nproc) * 2 ))" "$@"
