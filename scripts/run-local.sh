#!/usr/bin/env bash
# Runs Quorvel on one machine: installs the packages, builds the `local`
# preset (the application and the local back end), starts the Cloud Firestore
# emulator (127.0.0.1:8786) and the local back end with the demo restaurant
# (127.0.0.1:8765), then Quorvel. When Quorvel exits, the emulator and the
# back end it started are stopped.
#
# The back end keeps its data in ${XDG_DATA_HOME:-~/.local/share}/quorvel-local
# (delete that folder to start over). Its log, with the one-time codes, is
# shown here prefixed with "[back end]".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

backend_port=8765
emulator_port=8786
project=quorvel-local
data_dir=${QUORVEL_LOCAL_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/quorvel-local}
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-local-run.XXXXXX")

bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/quorvel-ccache}
# Paths relative to the checkout, so another clone of the tree reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Debug builds would otherwise hash the working folder, so no other clone hits.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --preset local
cmake --build --preset local -j "$(nproc)"

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for p in "$backend_port" "$emulator_port"; do
  if port_busy "$p"; then
    echo "Port 127.0.0.1:$p is already in use; stop whatever listens there and try again." >&2
    exit 1
  fi
done

backend_pid=""
tail_pid=""
cleanup() {
  trap - EXIT INT TERM
  [ -n "$tail_pid" ] && kill -TERM -- "-$tail_pid" 2>/dev/null || true
  if [ -n "$backend_pid" ]; then
    kill -TERM -- "-$backend_pid" 2>/dev/null || true
    for _ in $(seq 1 20); do kill -0 -- "-$backend_pid" 2>/dev/null || break; sleep 0.25; done
    kill -KILL -- "-$backend_pid" 2>/dev/null || true
  fi
  bash tests/support/firestore-emulator.sh stop "$run_dir" || true
  rm -rf "$run_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "Starting the Cloud Firestore emulator on 127.0.0.1:$emulator_port..."
QUORVEL_FIRESTORE_EMULATOR_PORT=$emulator_port bash tests/support/firestore-emulator.sh start "$run_dir"

mkdir -p "$data_dir"
log="$data_dir/backend.log"
: > "$log"
echo "Starting the local back end on 127.0.0.1:$backend_port (data in $data_dir)..."
setsid build/local/bin/quorvel-local-backend --data-dir "$data_dir" --port "$backend_port" --seed demo \
  --firestore "127.0.0.1:$emulator_port" --firestore-project "$project" >>"$log" 2>&1 </dev/null &
backend_pid=$!
setsid bash -c "exec tail -n +1 -F '$log' 2>/dev/null | sed -u 's/^/[back end] /'" &
tail_pid=$!
for _ in $(seq 1 120); do
  grep -q "Listening on" "$log" && break
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    echo "The local back end stopped:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.25
done
grep -q "Listening on" "$log" || { echo "The local back end did not start." >&2; exit 1; }

cat <<MSG

Quorvel is starting against the local back end.
  Sign in with phone number 9876543210 (owner) or 9123456780 (staff).
  The one-time code appears below as "[back end] 🔑 One-time code for <phone>: <code>".

MSG
status=0
build/local/bin/quorvel "$@" || status=$?
exit "$status"
