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
# The test build: every test, under AddressSanitizer and UBSan (build/ci).
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
# The Debian package comes from a build of its own: release, without tests,
# sanitizers or environment overrides (build/package/package/quorvel_*.deb).
cmake --preset package
cmake --build --preset package -j "$(nproc)"
cpack --config build/package/CPackConfig.cmake -B build/package/package >/dev/null
ctest --preset ci --no-tests=error -j "$(( $(nproc) * 2 ))" "$@"
