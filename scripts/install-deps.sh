#!/usr/bin/env bash
# Installs every Debian package Quorvel needs to build, run and test. Idempotent.
# Two things it needs come from outside Debian's archive, and it checks for
# them first: it stops, saying what to install and from where, when one is
# missing (set QUORVEL_SKIP_OUTSIDE_CHECKS=1 to install the Debian packages
# anyway).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

emulator_installed() {
  local p
  for p in /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator \
           "$(dirname "$(readlink -f "$(command -v gcloud 2>/dev/null || echo /nonexistent)")")/../platform/cloud-firestore-emulator/cloud_firestore_emulator"; do
    [ -x "$p" ] && return 0
  done
  return 1
}

problems=()
if ! emulator_installed; then
  problems+=("The Cloud Firestore emulator is not installed. It is not in Debian's archive: add Google's Cloud CLI
  apt repository (https://cloud.google.com/sdk/docs/install#deb: the signing key from
  https://packages.cloud.google.com/apt/doc/apt-key.gpg and
  'deb https://packages.cloud.google.com/apt cloud-sdk main'), then install the package
  google-cloud-cli-firestore-emulator (it needs Java, which this script installs).")
fi
if ! command -v npm >/dev/null 2>&1; then
  problems+=("npm is not installed (the build fetches the Firestore API's .proto files with it).
  Install Debian's package: apt-get install npm (or Node.js with npm from https://nodejs.org).")
fi
if [ ${#problems[@]} -gt 0 ] && [ "${QUORVEL_SKIP_OUTSIDE_CHECKS:-}" != 1 ]; then
  for p in "${problems[@]}"; do echo "install-deps: $p" >&2; done
  exit 1
fi

mapfile -t pkgs < <(grep -v '^\s*#' "$here/packages.txt" | tr ' ' '\n' | sed '/^$/d')
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
