#!/usr/bin/env bash
# Starts or stops the Cloud Firestore emulator for one test run.
#   firestore-emulator.sh start RUN_DIR   -> writes RUN_DIR/firestore-emulator.env (FIRESTORE_EMULATOR_HOST=127.0.0.1:PORT)
#   firestore-emulator.sh stop RUN_DIR    -> stops the process group it started
# With QUORVEL_EMULATOR_OWNER_PID set (a test that starts its own emulator),
# the emulator is also stopped when that process dies without stopping it
# (a crash, or ctest ending it on its time limit).
set -euo pipefail
cmd=${1:?start|stop}
# This ctest run's own folder under the one given.
run_dir=$("$(dirname "$0")/test-run-dir.sh" "${2:?run dir}")
pidfile="$run_dir/firestore-emulator.pgid"
envfile="$run_dir/firestore-emulator.env"
logfile="$run_dir/firestore-emulator.log"

find_emulator() {
  local p
  for p in /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator \
           "$(dirname "$(readlink -f "$(command -v gcloud 2>/dev/null || echo /nonexistent)")")/../platform/cloud-firestore-emulator/cloud_firestore_emulator"; do
    [ -x "$p" ] && { echo "$p"; return; }
  done
  return 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

case "$cmd" in
start)
  if [ -f "$pidfile" ] && kill -0 -- "-$(cat "$pidfile")" 2>/dev/null; then
    exit 0  # already running for this run
  fi
  emulator=$(find_emulator) || { echo "Cloud Firestore emulator not installed" >&2; exit 1; }
  port=${QUORVEL_FIRESTORE_EMULATOR_PORT:-$(free_port)}
  # Its own process group, so stop can end the launcher and its Java child together.
  setsid "$emulator" start --host=127.0.0.1 --port="$port" >"$logfile" 2>&1 < /dev/null &
  pgid=$!
  echo "$pgid" > "$pidfile"
  if [ -n "${QUORVEL_EMULATOR_OWNER_PID:-}" ]; then
    owner=$QUORVEL_EMULATOR_OWNER_PID
    setsid sh -c "while kill -0 $owner 2>/dev/null && kill -0 -- -$pgid 2>/dev/null; do sleep 1; done
      kill -TERM -- -$pgid 2>/dev/null; sleep 5; kill -KILL -- -$pgid 2>/dev/null" </dev/null >/dev/null 2>&1 &
  fi
  # The emulator is a Java program: on an idle machine it answers within
  # seconds, but with the cores shared by several test runs it took over a
  # minute. A wait by the clock, not by a count of tries, whose own pace
  # slows down with the machine.
  deadline=$(( $(date +%s) + 240 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if curl -sf --max-time 5 "http://127.0.0.1:$port/" >/dev/null 2>&1; then
      echo "FIRESTORE_EMULATOR_HOST=127.0.0.1:$port" > "$envfile"
      echo "Firestore emulator on 127.0.0.1:$port (pgid $pgid)"
      exit 0
    fi
    if ! kill -0 "$pgid" 2>/dev/null; then
      echo "Firestore emulator exited early:" >&2; cat "$logfile" >&2; exit 1
    fi
    sleep 0.5
  done
  echo "Firestore emulator did not come up within 240 s:" >&2; cat "$logfile" >&2
  kill -TERM -- "-$pgid" 2>/dev/null || true
  exit 1
  ;;
stop)
  if [ -f "$pidfile" ]; then
    pgid=$(cat "$pidfile")
    kill -TERM -- "-$pgid" 2>/dev/null || true
    for _ in $(seq 1 20); do kill -0 -- "-$pgid" 2>/dev/null || break; sleep 0.25; done
    kill -KILL -- "-$pgid" 2>/dev/null || true
    rm -f "$pidfile" "$envfile"
  fi
  # The run's folder goes once nothing else is left in it.
  if [ "$run_dir" != "$2" ]; then
    rm -f "$logfile"
    rmdir "$run_dir" 2>/dev/null || true
  fi
  ;;
*) echo "usage: $0 start|stop RUN_DIR" >&2; exit 2 ;;
esac
