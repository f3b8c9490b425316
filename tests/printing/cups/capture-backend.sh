#!/bin/sh
# CUPS backend of the test print server: saves each job's bytes to a file in
# the folder named by the device URI (capture:/folder), job-N.bin.
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Capture backend for tests"'
    exit 0
fi
set -e
dir="${DEVICE_URI#capture:}"
mkdir -p "$dir"
if [ $# -ge 6 ]; then
    cat "$6" > "$dir/job-$1.bin.part"
else
    cat > "$dir/job-$1.bin.part"
fi
mv "$dir/job-$1.bin.part" "$dir/job-$1.bin"
exit 0
