#!/usr/bin/env python3
"""Runs every test binary of a build once, whole, the way ctest runs its cases.

ctest runs each case of a test binary as a process of its own, so state that
one case leaves behind for the next (a rate limit on a shared back end, a
port, a scratch folder, a singleton, a timer still running) never shows there.
This script runs each binary once with all its cases, with the environment,
working folder and fixtures (emulator, print server) ctest gives it, and
reports the binaries that fail and their failing cases.

    scripts/run-test-binaries.py [--build-dir build/ci] [-L LABEL] [-R NAME] [-j 3]

-L and -R select tests as ctest's own options do. Fixtures are started once
in a run folder of this script's own (under the build's test-run folder), so
the script can run beside a ctest run of the same build. Each binary's output
is kept in LOGDIR (default: that run folder's binaries/ folder). Exit status
0 when every binary passed.
"""

import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time


def ctest_tests(build_dir, ctest_args):
    out = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1", *ctest_args],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["tests"]


def props(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]


def without_case_filter(command):
    """The command as a person runs the binary: no case chosen, disabled cases left out."""
    return [a for a in command if not a.startswith("--gtest_filter=") and a != "--gtest_also_run_disabled_tests"]


class Binary:
    def __init__(self, key, command):
        self.key = key
        self.command = command
        self.cases = 0
        self.timeout = 0
        self.fixtures = set()
        self.locks = set()
        self.serial = False
        self.cwd = None


def group_by_binary(tests):
    """One entry per distinct command (gtest binaries: their cases together)."""
    binaries = collections.OrderedDict()
    for t in tests:
        command = t.get("command")
        if not command:
            continue
        p = props(t)
        if p.get("FIXTURES_SETUP") or p.get("FIXTURES_CLEANUP") or p.get("DISABLED"):
            continue
        whole = without_case_filter(command)
        key = json.dumps(whole)
        b = binaries.get(key)
        if b is None:
            b = binaries[key] = Binary(key, whole)
        b.cases += 1
        b.timeout += float(p.get("TIMEOUT", 1500))
        b.fixtures.update(as_list(p.get("FIXTURES_REQUIRED")))
        b.locks.update(as_list(p.get("RESOURCE_LOCK")))
        b.serial = b.serial or bool(p.get("RUN_SERIAL"))
        b.cwd = p.get("WORKING_DIRECTORY", b.cwd)
    return list(binaries.values())


def fixture_commands(all_tests, kind):
    found = {}
    for t in all_tests:
        for name in as_list(props(t).get(kind)):
            found[name] = t["command"]
    return found


def name_of(command):
    # `cmake -E env VAR=... binary args`: the first argument past the variables.
    if len(command) > 3 and command[1:3] == ["-E", "env"]:
        for a in command[3:]:
            if "=" not in a.split("/")[0]:
                return os.path.basename(a)
    return os.path.basename(command[0])


def failed_cases(log_text):
    """The failed cases gtest lists, each once (parameterised ones without their parameter text)."""
    names = re.findall(r"^\[  FAILED  \] ([^\s,]+)(?:, where GetParam\(\) = .*?)?(?: \(\d+ ms\))?$", log_text, re.M)
    return list(dict.fromkeys(n for n in names if n[0].isalpha()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default="build/ci")
    parser.add_argument("-L", dest="label")
    parser.add_argument("-R", dest="regex")
    parser.add_argument("-j", dest="jobs", type=int, default=3)
    parser.add_argument("--log-dir")
    parser.add_argument("--cwd", help="run every binary in this folder instead of its own")
    parser.add_argument("--run-dir", help="folder for the fixtures and run folders (default: the build's test-run/binaries-PID)")
    args = parser.parse_args()

    build_dir = os.path.abspath(args.build_dir)
    selection = []
    if args.label:
        selection += ["-L", args.label]
    if args.regex:
        selection += ["-R", args.regex]
    all_tests = ctest_tests(build_dir, [])
    binaries = group_by_binary(ctest_tests(build_dir, selection))
    if args.cwd:
        for b in binaries:
            b.cwd = os.path.abspath(args.cwd)
    if not binaries:
        print("no test matches", file=sys.stderr)
        return 2

    # The fixtures and the binaries use the build's run folder; this run uses
    # a folder of its own below it, so it shares nothing with a ctest run.
    base = os.path.join(build_dir, "test-run")
    run_dir = os.path.abspath(args.run_dir) if args.run_dir else os.path.join(base, "binaries-%d" % os.getpid())
    os.makedirs(run_dir, exist_ok=True)

    def own_run_dir(command):
        return [a.replace(base, run_dir) if base in a and run_dir not in a else a for a in command]

    log_dir = os.path.abspath(args.log_dir or os.path.join(run_dir, "logs"))
    os.makedirs(log_dir, exist_ok=True)

    setups = fixture_commands(all_tests, "FIXTURES_SETUP")
    cleanups = fixture_commands(all_tests, "FIXTURES_CLEANUP")
    needed = sorted(set().union(*(b.fixtures for b in binaries)))
    started = []
    status = 0
    try:
        for fixture in needed:
            if fixture not in setups:
                print("fixture %s has no setup test" % fixture, file=sys.stderr)
                return 2
            r = subprocess.run(own_run_dir(setups[fixture]), capture_output=True, text=True)
            if r.returncode != 0:
                print("fixture %s did not start:\n%s%s" % (fixture, r.stdout, r.stderr), file=sys.stderr)
                return 2
            started.append(fixture)
            print("fixture %s started" % fixture, flush=True)
        status = run_binaries(binaries, own_run_dir, log_dir, args.jobs)
    finally:
        for fixture in reversed(started):
            if fixture in cleanups:
                subprocess.run(own_run_dir(cleanups[fixture]), capture_output=True)
        if status == 0 and not args.log_dir and not args.run_dir:
            shutil.rmtree(run_dir, ignore_errors=True)
    return status


def run_binaries(binaries, own_run_dir, log_dir, jobs):
    """Runs the binaries `jobs` at a time: serial ones alone, holders of one lock one after another."""
    lock = threading.Condition()
    held = set()
    running = [0]
    serial_running = [False]
    results = []
    pending = list(binaries)

    def can_start(b):
        if serial_running[0]:
            return False
        if b.serial:
            return running[0] == 0
        return running[0] < jobs and not (b.locks & held)

    def run(b):
        name = b.log_name
        log_path = os.path.join(log_dir, name + ".log")
        began = time.monotonic()
        with open(log_path, "w") as log:
            try:
                # A whole binary gets the sum of its cases' time limits.
                rc = subprocess.run(own_run_dir(b.command), cwd=b.cwd, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, timeout=b.timeout, start_new_session=True).returncode
            except subprocess.TimeoutExpired:
                rc = "timeout"
        seconds = time.monotonic() - began
        with open(log_path, errors="replace") as log:
            failed = failed_cases(log.read())
        with lock:
            results.append((name, rc, failed, seconds, b.cases))
            verdict = "passed" if rc == 0 else "FAILED (%s)" % rc
            print("%-40s %-16s %4d cases %7.1f s%s" % (name, verdict, b.cases, seconds,
                                                       "".join("\n    " + c for c in failed)), flush=True)
            running[0] -= 1
            held.difference_update(b.locks)
            if b.serial:
                serial_running[0] = False
            lock.notify_all()

    # One log a binary; a binary that ctest runs with two environments twice.
    seen = collections.Counter()
    for b in binaries:
        name = name_of(b.command)
        seen[name] += 1
        b.log_name = name if seen[name] == 1 else "%s-%d" % (name, seen[name])

    threads = []
    with lock:
        while pending:
            b = next((b for b in pending if can_start(b)), None)
            if b is None:
                lock.wait()
                continue
            pending.remove(b)
            running[0] += 1
            held.update(b.locks)
            serial_running[0] = b.serial
            t = threading.Thread(target=run, args=(b,))
            threads.append(t)
            t.start()
    for t in threads:
        t.join()

    failures = [r for r in results if r[1] != 0]
    print("\n%d of %d binaries passed whole; logs in %s" % (len(results) - len(failures), len(results), log_dir))
    for name, rc, failed, _, _ in failures:
        print("  %s: %s" % (name, ", ".join(failed) if failed else "exit %s" % rc))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
