#!/usr/bin/env bash
# The program's memory over a working hour, the way a till lives it: a menu of
# 5,010 dishes (two in three with a photo) and about 1,000 orders of the last
# week, a new order every 20 s and a status change every 5 s, while a script
# works the screens: the whole menu scrolled down and up, two searches,
# sections, the Orders tab, Tables, the report for the last fortnight and
# today, Profile. Prints the resident memory and its peak (VmHWM) every five
# minutes, and the peak at the end.
#
#   bench/memory_hour/run.sh BIN_DIR [MINUTES] [DISHES] [ORDERS]
#
# BIN_DIR holds `quorvel` and `quorvel-local-backend` of an optimized build
# that talks to the back end on 127.0.0.1:8765 and the emulator on
# 127.0.0.1:8786 (the `local` preset: build/local/bin); a build that takes
# its addresses from the environment can be given other ports with
# QUORVEL_BENCH_BACKEND_PORT and QUORVEL_BENCH_EMULATOR_PORT. Needs Xvfb,
# xdotool, python3 and the Cloud Firestore emulator; the two ports must be
# free. Setting up the data takes a few minutes; the samples are kept in the
# work folder it names.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$(cd "${1:?BIN_DIR}" && pwd)
minutes=${2:-60}
dishes=${3:-5010}
orders=${4:-1000}
backend_port=${QUORVEL_BENCH_BACKEND_PORT:-8765}
emulator_port=${QUORVEL_BENCH_EMULATOR_PORT:-8786}
base="http://127.0.0.1:$backend_port/"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-memory.XXXXXX")
echo "Work folder: $work"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || kill -TERM "$p" 2>/dev/null || true; done
  bash "$root/tests/support/firestore-emulator.sh" stop "$work/emulator" >/dev/null 2>&1 || true
}
trap cleanup EXIT

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for p in "$backend_port" "$emulator_port"; do
  if port_busy "$p"; then echo "127.0.0.1:$p is in use" >&2; exit 1; fi
done

mkdir -p "$work/emulator" "$work/backend" "$work/photos" "$work/home"
QUORVEL_FIRESTORE_EMULATOR_PORT=$emulator_port bash "$root/tests/support/firestore-emulator.sh" start "$work/emulator" >/dev/null
setsid "$bin/quorvel-local-backend" --data-dir "$work/backend" --port "$backend_port" --seed demo --test-hooks \
  --firestore "127.0.0.1:$emulator_port" --firestore-project quorvel-local >"$work/backend.log" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 1 120); do grep -q "Listening on" "$work/backend.log" && break; sleep 0.25; done

load() { python3 "$here/load.py" "$base" "$@"; }
token=$(load "$work/backend.log" token)
load "$token" images "$work/photos"
echo "Setting up $dishes dishes and $orders orders..."
load "$token" menu "$work/photos" "$dishes" 2>/dev/null
load "$token" orders "$orders" 2>/dev/null

# The program, on a screen of its own, with a home of its own.
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$work/home/run" && chmod 700 "$work/home/run"
# The speech server the program talks to, started here in the foreground
# (its own process group, so the cleanup ends it and its voice modules by
# its id) rather than left for the program to spawn as a daemon of its own.
speech_socket=$work/home/run/speechd.sock
if command -v speech-dispatcher >/dev/null; then
  setsid speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
    --socket-path "$speech_socket" --log-dir "$work/home/speechd-log" --pid-file "$work/home/run/speechd.pid" \
    >"$work/speechd.log" 2>&1 </dev/null &
  pids+=($!)
  for _ in $(seq 1 40); do [ -S "$speech_socket" ] && break; sleep 0.25; done
fi
(
  export HOME=$work/home XDG_RUNTIME_DIR=$work/home/run DISPLAY=$display QT_QPA_PLATFORM=xcb
  export SPEECHD_ADDRESS=unix_socket:$speech_socket
  unset DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME
  export QUORVEL_BACKEND_BASE_URL=$base QUORVEL_FIRESTORE_ENDPOINT=127.0.0.1:$emulator_port QUORVEL_FIRESTORE_PROJECT=quorvel-local
  exec "$bin/quorvel" >"$work/app.log" 2>&1 </dev/null
) &
pids+=($!)
app=$!
sleep 8

export DISPLAY=$display
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
wheel() { xdotool mousemove "$1" "$2"; xdotool click --repeat "$4" --delay 8 "$3"; }

# Signs in as the owner: the window opens at 1280x720 with the sign-in card in its middle.
click 680 426 0.5
xdotool type --delay 50 9876543210
click 650 500 3
code=$(grep "One-time code for 9876543210" "$work/backend.log" | tail -1 | sed 's/.*: //')
xdotool type --delay 80 "$code"
sleep 3
click 640 672 10

sample() {
  local status=/proc/$app/status
  echo "$(( $(date +%s) - start )),$(awk '/^VmRSS/{print $2}' "$status"),$(awk '/^VmHWM/{print $2}' "$status")"
}
start=$(date +%s)
end=$(( start + minutes * 60 ))
echo "seconds,vmrss_kb,vmhwm_kb" >"$work/memory.csv"
( while [ "$(date +%s)" -lt "$end" ] && kill -0 "$app" 2>/dev/null; do sample >>"$work/memory.csv"; sleep 20; done ) &
pids+=($!)
load "$token" feed $(( minutes * 60 )) >"$work/feed.log" 2>&1 &
pids+=($!)

while [ "$(date +%s)" -lt "$end" ]; do
  click 92 161 3                                        # Menu: the whole catalogue down and up
  wheel 880 400 5 5600; sleep 1
  [ "$(date +%s)" -lt "$end" ] || break
  wheel 880 400 4 5600; sleep 1
  click 791 38 0.5                                      # two searches, cleared
  xdotool type --delay 150 "Dish 12"; sleep 2; xdotool key ctrl+a BackSpace; sleep 1
  xdotool type --delay 150 "kulfi"; sleep 2; wheel 880 400 5 200; sleep 1; xdotool key ctrl+a BackSpace; sleep 2
  for y in 454 528 603 676; do click 305 "$y" 2; done  # sections
  wheel 305 500 5 30; click 305 454 2; click 305 603 2; wheel 305 500 4 30
  click 290 84 2
  click 96 212 3                                        # Orders: down and up, its three tabs
  wheel 770 500 5 400; sleep 1; wheel 770 500 4 400; sleep 1
  click 770 92 2; click 1108 92 2; click 431 92 2
  click 95 265 4                                        # Tables
  click 112 108 3; click 816 666 5                      # Dashboard, the report
  click 1210 121 4; click 866 121 4; click 37 37 3      # last 14 days, today, back
  click 95 316 3                                        # Profile
done
sample >>"$work/memory.csv"

python3 - "$work/memory.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
for r in rows:
    s = int(r['seconds'])
    if s % 300 < 20 or r is rows[-1]:
        print('%3d min  resident %6.1f MiB  peak %6.1f MiB' % (round(s / 60), int(r['vmrss_kb']) / 1024, int(r['vmhwm_kb']) / 1024))
peak = int(rows[-1]['vmhwm_kb']) * 1024
print('peak over the run: %.1f MiB (%.1f MB)' % (peak / 2**20, peak / 1e6))
PY
