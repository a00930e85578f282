#!/usr/bin/env bash
# Headless runs that do not end by themselves: a looping batch file killed by SIGTERM keeps all
# it wrote and exits with 128 + 15; --time-limit ends one with the screen, a message and 97.
# Usage: kupc_stop.sh KUPC
set -euo pipefail
kupc="$1"
work=$(mktemp -d /tmp/kupc-stop-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/data"
printf ':LOOP\r\nECHO round\r\nGOTO LOOP\r\n' > "$work/c/LOOP.BAT"
printf '@ECHO OFF\r\n:LOOP\r\nGOTO LOOP\r\n' > "$work/c/QUIET.BAT"
run() { "$kupc" --headless --data-dir "$work/data" --drive "C=$work/c" "$@"; }
fail() { echo "FAIL: $1"; exit 1; }

set +e
timeout --preserve-status -s TERM 1 "$kupc" --headless --data-dir "$work/data" \
    --drive "C=$work/c" -c "ECHO first" -c LOOP > "$work/out1" 2> "$work/err1"
code=$?
set -e
[ "$code" = 143 ] || fail "a killed run exited with $code, not 143"
grep -qx 'first' "$work/out1" || fail "the output before the loop is lost"
grep -qx 'round' "$work/out1" || fail "the loop's output is lost"
grep -q 'stopped by signal 15' "$work/err1" || fail "no message for the signal: $(cat "$work/err1")"

set +e
run -c "ECHO before" -c QUIET --time-limit 1 > "$work/out2" 2> "$work/err2"
code=$?
set -e
[ "$code" = 97 ] || fail "a run past its time limit exited with $code, not 97"
grep -qx 'before' "$work/out2" || fail "the output before the loop is lost"
grep -qx '=== screen ===' "$work/out2" || fail "no screen at the time limit"
[ "$(wc -l < "$work/err2")" = 1 ] || fail "not one line of message: $(cat "$work/err2")"
grep -q 'the time limit of 1 s is over' "$work/err2" || fail "no time-limit message"
echo "kupc stop: all passed"
