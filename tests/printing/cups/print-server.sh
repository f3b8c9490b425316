#!/bin/sh
# A private CUPS server for the printing tests: its own configuration, spool,
# state and logs under RUNDIR/cupsd, listening only on the Unix socket
# RUNDIR/cupsd/cups.sock, with queues whose backend writes each job to a file.
#   print-server.sh start RUNDIR    start it and create the standard queues
#   print-server.sh stop RUNDIR     stop it (by its own process id)
set -eu
cmd="$1"
here="$(cd "$(dirname "$0")" && pwd)"
# This ctest run's own folder under the one given.
run="$("$here/../../support/test-run-dir.sh" "$2")"
R="$run/cupsd"

stop() {
    if [ -f "$R/cupsd.pid" ]; then
        pid="$(cat "$R/cupsd.pid")"
        kill -TERM "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        kill -KILL "$pid" 2>/dev/null || true
        rm -f "$R/cupsd.pid"
    fi
}

if [ "$cmd" = stop ]; then
    stop
    if [ "$run" != "$2" ]; then
        rm -rf "$R"
        rmdir "$run" 2>/dev/null || true
    fi
    exit 0
fi

stop
rm -rf "$R"
mkdir -p "$R/etc/ppd" "$R/spool/tmp" "$R/cache" "$R/state/certs" "$R/log" "$R/bin/backend" "$R/capture"
chmod 1777 "$R/capture" "$R/spool/tmp"
serverbin="$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)"
for d in "$serverbin"/*; do
    name="$(basename "$d")"
    [ "$name" = backend ] && continue
    ln -s "$d" "$R/bin/$name"
done
cp "$here/capture-backend.sh" "$R/bin/backend/capture"
chmod 0700 "$R/bin/backend/capture"

cat > "$R/cups-files.conf" <<CONF
ServerRoot $R/etc
RequestRoot $R/spool
TempDir $R/spool/tmp
CacheDir $R/cache
StateDir $R/state
ServerBin $R/bin
AccessLog $R/log/access_log
ErrorLog $R/log/error_log
PageLog $R/log/page_log
Printcap $R/printcap
SystemGroup root
CONF
cat > "$R/cupsd.conf" <<CONF
Listen $R/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
LogLevel info
JobRetryLimit 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cp "$R/cupsd.conf" "$R/etc/cupsd.conf"

setsid cupsd -f -c "$R/cupsd.conf" -s "$R/cups-files.conf" >"$R/log/stdout" 2>&1 &
echo $! > "$R/cupsd.pid"

i=0
until lpstat -h "$R/cups.sock" -r >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
        echo "cupsd did not start:" >&2
        cat "$R/log/stdout" "$R/log/error_log" >&2 2>/dev/null || true
        stop
        exit 1
    fi
    sleep 0.1
done

# lpadmin warns that raw queues are deprecated (they work); a queue is tried
# again until the server lists it.
add() {
    n=0
    until lpstat -h "$R/cups.sock" -p "$1" >/dev/null 2>&1; do
        n=$((n + 1))
        if [ $n -gt 50 ]; then
            echo "cannot create queue $1" >&2
            cat "$R/log/error_log" >&2 2>/dev/null || true
            stop
            exit 1
        fi
        lpadmin -h "$R/cups.sock" -p "$1" -E -v "capture:$R/capture/$1" -m raw 2>&1 | grep -v deprecated >&2 || true
        lpstat -h "$R/cups.sock" -p "$1" >/dev/null 2>&1 || sleep 0.1
    done
}
add Thermal58
add Kitchen58
add PDF_Writer
add Offline58
cupsdisable -h "$R/cups.sock" -r "switched off" Offline58
add Rejecting58
cupsreject -h "$R/cups.sock" -r "not accepting" Rejecting58
echo "$R/cups.sock" > "$R/server"
