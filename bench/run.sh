#!/usr/bin/env bash
# Times every bench/NAME.kex that has a bench/NAME.py beside it: `tavomi --console NAME.kex`
# against `python3 NAME.py`, best of BENCH_RUNS runs (default 3) each, after checking that both
# print the same. Prints one table row per pair; ratio = tavomi time / python time. Programs
# without a Python twin (windows and controls, offscreen) are timed on their own.
# Usage: bench/run.sh [TAVOMI]   (default build/tavomi)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tavomi=${1:-$here/../build/tavomi}
runs=${BENCH_RUNS:-3}

if [[ ! -x "$tavomi" ]]; then
    echo "bench: no tavomi binary at $tavomi (run make build)" >&2
    exit 1
fi
python=$(command -v python3 || true)
[[ -n "$python" ]] || echo "bench: python3 not found; showing tavomi times only"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# best_ms OUTFILE COMMAND...: runs the command $runs times with its output in OUTFILE and
# prints the fastest wall time in milliseconds; fails when any run fails.
best_ms() {
    local out=$1 best='' start end ms
    shift
    for ((r = 0; r < runs; r++)); do
        start=$(date +%s%N)
        "$@" > "$out" 2> "$out.err" < /dev/null || {
            echo "bench: '$*' failed:" >&2
            cat "$out.err" >&2
            return 1
        }
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [[ -z "$best" ]] || ((ms < best)); then best=$ms; fi
    done
    echo "$best"
}

status=0
if [[ -n "$python" ]]; then
    printf '%-24s %10s %10s %8s\n' name "tavomi ms" "python ms" ratio
else
    printf '%-24s %10s\n' name "tavomi ms"
fi
shopt -s nullglob
for kex in "$here"/*.kex; do
    name=$(basename "$kex" .kex)
    py=$here/$name.py
    if ! t=$(QT_QPA_PLATFORM=offscreen best_ms "$tmp/kex.out" "$tavomi" --console "$kex"); then
        printf '%-24s %10s\n' "$name" error
        status=1
        continue
    fi
    if [[ -z "$python" || ! -f "$py" ]]; then
        printf '%-24s %10s\n' "$name" "$t"
        continue
    fi
    if ! p=$(best_ms "$tmp/py.out" "$python" "$py"); then
        printf '%-24s %10s %10s\n' "$name" "$t" error
        status=1
        continue
    fi
    # A faster wrong answer is no result.
    if ! cmp -s "$tmp/kex.out" "$tmp/py.out"; then
        printf '%-24s %10s %10s %8s\n' "$name" "$t" "$p" differs
        diff "$tmp/py.out" "$tmp/kex.out" | head -10 | sed 's/^/    /' || true
        status=1
        continue
    fi
    ratio=$(awk -v a="$t" -v b="$p" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-24s %10s %10s %8s\n' "$name" "$t" "$p" "$ratio"
done
exit "$status"
