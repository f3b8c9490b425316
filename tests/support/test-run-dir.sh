#!/bin/sh
# Prints (and creates) the folder of this test run under BASE: BASE/run-PID,
# where PID is the ctest process that runs the caller, so that two ctest runs
# in one build folder each have their own fixtures (print server, emulator).
# Outside ctest it is BASE itself. The tests find the same folder the same way
# (tests/support/test_env.cpp, testRunDir()).
#   test-run-dir.sh BASE
set -eu
base="$1"
pid=$$
dir="$base"
while [ "$pid" -gt 1 ] 2>/dev/null; do
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = ctest ]; then
        dir="$base/run-$pid"
        break
    fi
    # The parent's id: the field after the state, past the command in brackets.
    pid=$(sed 's/.*) [A-Za-z] //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1) || break
    [ -n "$pid" ] || break
done
mkdir -p "$dir"
echo "$dir"
