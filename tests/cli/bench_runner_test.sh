#!/usr/bin/env bash
# The bench runner (bench/run.sh) in its quickest mode: one small bench runs and its twins
# agree, a twin that prints something else is a loud failure, and bad settings are refused.
# Usage: bench_runner_test.sh RUN_SH TAVOMI
set -u
runner=$1
tavomi=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v python3 >/dev/null || { echo "no python3: skipped"; exit 77; }
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
quick() {
    BENCH_RUNS=1 BENCH_SCALE=0.0001 BENCH_LUA=none BENCH_TIMEOUT=30 "$@"
}

# B1 at 1,000 passes: a row of numbers for both, and start-up apart.
quick env BENCH_ONLY=B1 bash "$runner" "$tavomi" >"$work/out" 2>&1
status=$?
((status == 0)) || fail "quick B1 run exited with $status"
grep -Eq '^B1 loop +[0-9]+ +[0-9]+ +[0-9.]+ +[0-9]+ +[0-9.]+ +- +sum of .*1\.\.1,000$' "$work/out" ||
    fail "no B1 row with tavomi, CPython and in-function times"
grep -Eq '^start-up: tavomi [0-9]+ ms, CPython [0-9]+ ms' "$work/out" || fail "no start-up line"
grep -q 'CPython: /' "$work/out" || fail "the CPython used is not named"
grep -q 'all outputs agree' "$work/out" || fail "no agreement line"

# A twin that disagrees fails the run and says which bench.
mkdir "$work/wrong"
printf '「hello」を表示\n' >"$work/wrong/b6_startup.kex"
printf 'print("hello")\n' >"$work/wrong/b6_startup.py"
printf 'N＝コマンドライン\nNを表示\n' >"$work/wrong/b1_loop.kex"
printf 'import sys\nprint(int(sys.argv[1]) + 1)\n' >"$work/wrong/b1_loop.py"
quick env BENCH_ONLY=B1 BENCH_DIR="$work/wrong" bash "$runner" "$tavomi" >"$work/out" 2>&1
status=$?
((status == 1)) || fail "a disagreeing twin: exit $status (want 1)"
grep -q '^FAIL B1 loop: b1_loop.py printed 1001 but tavomi printed 1000' "$work/out" ||
    fail "no FAIL line for the disagreeing twin"

# A program error is a failure too, though tavomi exits with 0 after reporting it.
printf '謎の命令\n' >"$work/wrong/b1_loop.kex"
quick env BENCH_ONLY=B1 BENCH_DIR="$work/wrong" bash "$runner" "$tavomi" >"$work/out" 2>&1
status=$?
((status == 1)) && grep -q '^FAIL B1 loop: tavomi failed' "$work/out" ||
    fail "a program error was not reported as a failure (exit $status)"

BENCH_RUNS=0 bash "$runner" "$tavomi" >"$work/out" 2>&1
(($? == 2)) || fail "BENCH_RUNS=0 was accepted"

((failures == 0)) || { echo "--- last output:"; cat "$work/out"; }
((failures == 0)) && echo "bench runner: all checks passed"
((failures == 0))
