#!/usr/bin/env bash
# `make bench`: tavomi against CPython (and Lua 5.4 when lua5.4 is on PATH) on the same work.
#
# Every bench is bench/ID_NAME.kex with twins ID_NAME.py (and ID_NAME_fn.py, the same work
# inside a function, and ID_NAME.lua where they exist). Each program takes its size as its
# only argument and prints its result; the runner checks that every twin printed what tavomi
# printed, and a mismatch is a loud FAIL line and a non-zero exit. Times are medians of
# BENCH_RUNS runs, in milliseconds.
#
# Usage: bench/run.sh [TAVOMI]   (default build/tavomi)
# Environment:
#   BENCH_RUNS=5       runs per program (the median is shown); a run longer than
#                      BENCH_LONG_MS (10000) is not repeated
#   BENCH_SCALE=1      multiplies every size (0.01 for a quick run; B2 grows exponentially,
#                      so its argument moves by log(scale)/log(golden ratio))
#   BENCH_TIMEOUT=120  seconds one run may take before it counts as "timeout"
#   BENCH_ONLY="B1 S"  only the benches whose id starts with one of these words
#   BENCH_CLOCK=wall   wall (default) or cpu (user + system time, steadier on a busy machine)
#   BENCH_PYTHON, BENCH_LUA: the interpreters to use ("none" leaves one out)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
progs=${BENCH_DIR:-$here}
tavomi=${1:-$here/../build/tavomi}
runs=${BENCH_RUNS:-5}
scale=${BENCH_SCALE:-1}
limit=${BENCH_TIMEOUT:-120}
long_ms=${BENCH_LONG_MS:-10000}
only=${BENCH_ONLY:-}
clock=${BENCH_CLOCK:-wall}

die() {
    echo "bench: $*" >&2
    exit 2
}
[[ -x $tavomi ]] || die "no tavomi binary at $tavomi (run make build)"
tavomi=$(cd "$(dirname "$tavomi")" && pwd)/$(basename "$tavomi")
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS must be a positive whole number"
[[ $limit =~ ^[1-9][0-9]*$ ]] || die "BENCH_TIMEOUT must be a positive whole number"
awk -v s="$scale" 'BEGIN { exit !(s + 0 > 0) }' || die "BENCH_SCALE must be a positive number"
[[ $clock == wall || $clock == cpu ]] || die "BENCH_CLOCK is wall or cpu"

# A version manager's shim (pyenv, asdf) costs hundreds of milliseconds per start, which
# would be counted as Python's time: run the interpreter the shim leads to.
python_on_path=''
python=${BENCH_PYTHON:-}
if [[ -z $python ]]; then
    python_on_path=$(command -v python3 || true)
    if [[ -n $python_on_path ]]; then
        python=$("$python_on_path" -c 'import sys; print(sys.executable)' 2>/dev/null || true)
        [[ -n $python ]] || python=$python_on_path
    fi
fi
[[ $python == none ]] && python=''
lua=${BENCH_LUA:-$(command -v lua5.4 || true)}
[[ $lua == none ]] && lua=''

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Window benches run on the offscreen platform; Qt wants a private runtime folder.
mkdir -m 700 "$tmp/xdg"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/xdg
for lang in kex py pyfn lua; do mkdir "$tmp/$lang"; done

# Failures are counted in a file: twins run in command substitutions (subshells).
: >"$tmp/failures"
fail() {
    echo "FAIL $*" >&2
    tr '\n' ' ' <<<"$*" >>"$tmp/failures"
    echo >>"$tmp/failures"
}

selected() {
    [[ -z $only ]] && return 0
    local w
    for w in ${only//,/ }; do
        [[ $1 == "$w"* ]] && return 0
    done
    return 1
}

# size FULL KIND: the size for this run (KIND lin: FULL × scale; fib: the fib argument whose
# work is scaled; fixed: FULL).
size() {
    awk -v n="$1" -v k="$2" -v s="$scale" 'BEGIN {
        if (k == "fib") v = n + log(s) / log((1 + sqrt(5)) / 2); else if (k == "lin") v = n * s; else v = n
        v = int(v + 0.5); if (v < 1) v = 1; print v }'
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END {
        if (NR % 2) print a[(NR + 1) / 2]; else print int((a[NR / 2] + a[NR / 2 + 1]) / 2) }'
}

# measure LANG OUT CMD...: runs CMD in the folder of LANG up to $runs times; sets MS to the
# median time, or to "timeout" or "error" (then OUT.err holds standard error). Standard
# output of the last run is in OUT. An argument @DIR@ becomes the folder of LANG.
measure() {
    local lang=$1 out=$2 r st real user sys ms times=()
    shift 2
    set -- "${@//@DIR@/$tmp/$lang}"
    cd "$tmp/$lang" || exit 2
    for ((r = 0; r < runs; r++)); do
        local TIMEFORMAT='%3R %3U %3S'
        { time timeout -k 5 "$limit" "$@" >"$out" 2>"$out.err" </dev/null; } 2>"$out.time"
        st=$?
        if ((st == 124 || st == 137)); then
            MS=timeout
            cd "$tmp" || exit 2
            return
        fi
        # tavomi reports program errors on standard error and still exits with 0.
        if ((st != 0)) || [[ -s $out.err ]]; then
            MS=error
            cd "$tmp" || exit 2
            return
        fi
        read -r real user sys <"$out.time"
        if [[ $clock == cpu ]]; then
            ms=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 + 0.5 }')
        else
            ms=$(awk -v r="$real" 'BEGIN { printf "%d", r * 1000 + 0.5 }')
        fi
        times+=("$ms")
        ((ms > long_ms)) && break
    done
    cd "$tmp" || exit 2
    MS=$(median "${times[@]}")
}

ratio() {
    if [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then
        awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
    else
        echo -
    fi
}

# run_twin ID LANG FILE OUT SIZE...: times one twin and checks its output against tavomi's
# (in $tmp/kex.out); prints the median or what went wrong.
run_twin() {
    local id=$1 lang=$2 file=$3 out=$4
    shift 4
    local cmd
    case $lang in
    py | pyfn) cmd=("$python" "$file") ;;
    lua) cmd=("$lua" "$file") ;;
    esac
    measure "$lang" "$out" "${cmd[@]}" "$@"
    if [[ $MS == error ]]; then
        fail "$id: $(basename "$file") failed: $(head -c 300 "$out.err")"
        echo error
        return
    fi
    if [[ $MS != timeout && -s $tmp/kex.out ]] && ! cmp -s "$tmp/kex.out" "$out"; then
        fail "$id: $(basename "$file") printed $(head -c 100 "$out" | tr '\n' ' ')but tavomi" \
            "printed $(head -c 100 "$tmp/kex.out" | tr '\n' ' ')"
        echo wrong
        return
    fi
    echo "$MS"
}

# The input of B8: lines of kanji, kana, Latin letters and digits in CP932 with CR LF ends.
make_b8_input() {
    local bytes=$1
    awk -v n=$(((bytes + 56) / 57)) 'BEGIN {
        for (i = 1; i <= n; i++) printf "日本語のテキストとEnglish text %07d 番目の行です。ｶﾅ\r\n", i }' |
        iconv -f UTF-8 -t CP932 >"$tmp/b8_in.txt" || die "iconv could not write the B8 input"
    for lang in kex py pyfn lua; do ln -sf "$tmp/b8_in.txt" "$tmp/$lang/b8_in.txt"; done
}

with_commas() {
    sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"
}

echo "tavomi: $tavomi"
if [[ -n $python ]]; then
    echo "CPython: $python ($("$python" -c 'import sys; print(sys.version.split()[0])'))"
    [[ -n $python_on_path && $python != "$python_on_path" ]] &&
        echo "         (python3 on PATH is $python_on_path, which leads there)"
else
    echo "CPython: not found; tavomi's times only"
fi
echo "Lua: ${lua:-not found (install lua5.4 for a Lua column)}"
echo "runs: $runs, scale: $scale, timeout: ${limit} s, clock: $clock"
load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo 0)
awk -v l="$load" -v c="$(nproc)" 'BEGIN { exit !(l > c) }' &&
    echo "note: load average $load on $(nproc) cores: wall times are unreliable (BENCH_CLOCK=cpu)"
echo

# ---- B1–B8 and the other benches with twins
# id|file stem|full size|size kind|what it does ({n} is the size)
benches=(
    "B1 loop|b1_loop|10000000|lin|sum of I×2, I = 1..{n}"
    "B2 calls|b2_calls|29|fib|recursive fib({n})"
    "B3 text|b3_text|100000|lin|append 「あ」 {n} times"
    "B4 array|b4_array|100000|lin|{n} element writes into a 10,000-element array"
    "B5 dictionary|b5_dict|100000|lin|{n} keyed writes, 5,000 keys"
    "B6 start-up|b6_startup|0|fixed|show 「hello」"
    "B7 strings|b7_strings|25000|lin|{n} rounds of 左, 置き換え, 文字数, 探せ"
    "B8 file|b8_file|10000000|lin|read a {n}-byte CP932 file, count lines, save as UTF-8"
    "X1 sort|x1_sort|100000|lin|sort {n} numbers"
    "X2 patterns|x2_patterns|100000|lin|{n} pattern replacements"
    "X3 straight|x3_straight|0|fixed|2,000 assignment lines, no loop"
    "W1 buttons|w1_buttons|1000|lin|create {n} buttons (offscreen, no twin)"
    "W2 properties|w2_properties|100000|lin|write and read a property {n} times (no twin)"
    "D1 turtle|d1_turtle|10000|lin|{n} turtle moves on 400×400 (offscreen, no twin)"
    "D2 fill|d2_fill|2000|lin|flood fill of {n}×{n} (offscreen, no twin)"
    "D3 colour|d3_colour_reads|40000|lin|{n} 色(x,y) reads (offscreen, no twin)"
    "D4 blur|d4_blur|1000|lin|ぼかし of {n}×{n} (offscreen, no twin)"
    "W3 lines 20|w3_lines20|20000|lin|{n} × 行番号 and 選択スタート, 20 lines (no twin)"
    "W4 lines 20k|w4_lines20000|20000|lin|{n} × 行番号 and 選択スタート, 20,000 lines (no twin)"
    "W5 sorted list|w5_sorted_list|10000|lin|一覧 of {n} items into a sorted list (no twin)"
)
startup_kex='' startup_py=''

printf '%-14s %10s %10s %7s %10s %7s %8s  %s\n' bench "tavomi ms" "CPython ms" ratio \
    "py fn ms" ratio "Lua ms" work
for entry in "${benches[@]}"; do
    IFS='|' read -r id stem full kind what <<<"$entry"
    # B6 is the start-up every other figure includes, and the growth benches subtract it.
    if ! selected "$id" && [[ $id != B6* ]]; then continue; fi
    n=$(size "$full" "$kind")
    args=()
    [[ $kind != fixed ]] && args=("$n")
    what=${what//\{n\}/$(with_commas "$n")}
    # B8 takes the folder that holds its input; each language has its own.
    [[ $stem == b8_file ]] && { make_b8_input "$n"; args=(@DIR@); }
    rm -f "$tmp"/*/b8_out.txt

    measure kex "$tmp/kex.out" "$tavomi" --console "$progs/$stem.kex" "${args[@]}"
    t=$MS
    if [[ $t == error ]]; then
        fail "$id: tavomi failed: $(head -c 300 "$tmp/kex.out.err")"
        : >"$tmp/kex.out"
    fi
    [[ $t == timeout ]] && : >"$tmp/kex.out"
    p=- pf=- l=- pr=- pfr=-
    if [[ -n $python && -f $progs/$stem.py ]]; then
        p=$(run_twin "$id" py "$progs/$stem.py" "$tmp/py.out" "${args[@]}")
        pr=$(ratio "$t" "$p")
        if [[ $stem == b8_file && -s $tmp/kex/b8_out.txt && $p =~ ^[0-9]+$ ]] &&
            ! cmp -s "$tmp/kex/b8_out.txt" "$tmp/py/b8_out.txt"; then
            fail "$id: tavomi's UTF-8 file differs from CPython's"
        fi
    fi
    if [[ -n $python && -f $progs/${stem}_fn.py ]]; then
        pf=$(run_twin "$id" pyfn "$progs/${stem}_fn.py" "$tmp/pyfn.out" "${args[@]}")
        pfr=$(ratio "$t" "$pf")
    fi
    if [[ -n $lua && -f $progs/$stem.lua ]]; then
        l=$(run_twin "$id" lua "$progs/$stem.lua" "$tmp/lua.out" "${args[@]}")
    fi
    if [[ $id == B6* ]]; then
        startup_kex=$t startup_py=$p
    fi
    printf '%-14s %10s %10s %7s %10s %7s %8s  %s\n' "$id" "$t" "$p" "$pr" "$pf" "$pfr" "$l" "$what"
done
echo "start-up: tavomi $startup_kex ms, CPython $startup_py ms (B6: the time of a program" \
    "that shows one word)"

# ---- Growth: the same work at n, 2n, 4n and 8n; with start-up subtracted, a time that
# grows as n^e gives e = log(t8n / tn) / log 8 (1.0 is linear).
growth=(
    "S1 array|s1_array|10000|fill an array by {n} element writes"
    "S2 dictionary|s2_dict|10000|fill a dictionary by {n} keyed writes"
    "S3 table|s3_table|1000|fill {n} rows × 10 columns cell by cell"
    "S4 append|s4_append|10000|T＝T＆I＆「,」 {n} times"
)
# exponent T1 TK K START: the growth exponent from n to Kn. Below 20 ms of work at n the
# figure would be noise around the start-up, so it is not given.
exponent() {
    awk -v a="$1" -v b="$2" -v k="$3" -v s="$4" 'BEGIN {
        a -= s; b -= s; if (a < 20) { print "(n too small)"; exit }
        if (b < 1) b = 1
        printf "%.2f", log(b / a) / log(k) }'
}
# growth_of LANG START TIMES...: the exponent over the sizes that finished
growth_of() {
    local start=$1 k=1 last='' e
    shift
    local first=$1
    for v in "$@"; do
        [[ $v =~ ^[0-9]+$ ]] || break
        last=$v
        k=$((k * 2))
    done
    k=$((k / 2))
    if ((k < 2)) || [[ ! $start =~ ^[0-9]+$ ]]; then
        echo -
    elif ((k == 8)); then
        exponent "$first" "$last" 8 "$start"
    else
        e=$(exponent "$first" "$last" "$k" "$start")
        [[ $e == "(n too small)" ]] && echo "$e" || echo "$e (n..${k}n)"
    fi
}

if selected S; then
    echo
    echo "growth from n to 8n, start-up subtracted (1.0 = linear):"
    printf '%-14s %8s %9s %9s %9s %9s %14s %14s  %s\n' bench n "n ms" "2n ms" "4n ms" \
        "8n ms" exponent "CPython" work
    for entry in "${growth[@]}"; do
        IFS='|' read -r id stem full what <<<"$entry"
        n=$(size "$full" lin)
        kt=() pt=()
        for m in 1 2 4 8; do
            sz=$((n * m))
            if [[ ${kt[*]-} == *timeout* || ${kt[*]-} == *error* ]]; then
                kt+=(-)
            else
                measure kex "$tmp/kex.out" "$tavomi" --console "$progs/$stem.kex" "$sz"
                kt+=("$MS")
                [[ $MS == error ]] && fail "$id at $sz: tavomi failed: $(head -c 300 "$tmp/kex.out.err")"
                [[ $MS =~ ^[0-9]+$ ]] || : >"$tmp/kex.out"
            fi
            if [[ -n $python ]]; then
                pt+=("$(run_twin "$id at $sz" py "$progs/$stem.py" "$tmp/py.out" "$sz")")
            fi
        done
        e=$(growth_of "$startup_kex" "${kt[@]}")
        pe=-
        [[ -n $python ]] && pe=$(growth_of "$startup_py" "${pt[@]}")
        printf '%-14s %8s %9s %9s %9s %9s %14s %14s  %s\n' "$id" "$n" "${kt[@]}" "$e" "$pe" \
            "${what//\{n\}/n}"
    done
fi

# ---- Peak memory (maximum resident set size of the whole run)
memory=(
    "M1 array|m1_array|1000000|an array of {n} small numbers"
    "M2 text|m2_text|5000000|a text of {n}×10 characters"
)
# peak LANG CMD...: prints the peak memory of one run in MB, or timeout/error.
peak() {
    local lang=$1 st
    shift
    cd "$tmp/$lang" || exit 2
    timeout -k 5 "$limit" /usr/bin/time -f %M -o "$tmp/mem" "$@" >"$tmp/$lang.out" 2>"$tmp/$lang.err" </dev/null
    st=$?
    cd "$tmp" || exit 2
    if ((st == 124 || st == 137)); then
        echo timeout
    elif ((st != 0)) || [[ -s $tmp/$lang.err ]]; then
        echo error
    else
        awk '{ printf "%.1f", $1 / 1024 }' "$tmp/mem"
    fi
}
if selected M; then
    echo
    if [[ ! -x /usr/bin/time ]]; then
        fail "peak memory needs /usr/bin/time (Debian package time)"
    else
        echo "peak memory (maximum resident set size):"
        printf '%-14s %10s %10s %8s  %s\n' bench "tavomi MB" "CPython MB" "Lua MB" work
        for entry in "${memory[@]}"; do
            IFS='|' read -r id stem full what <<<"$entry"
            n=$(size "$full" lin)
            t=$(peak kex "$tavomi" --console "$progs/$stem.kex" "$n")
            [[ $t == error ]] && fail "$id: tavomi failed: $(head -c 300 "$tmp/kex.err")"
            p=- l=-
            if [[ -n $python ]]; then
                p=$(peak py "$python" "$progs/$stem.py" "$n")
                [[ $t =~ ^[0-9] && $p =~ ^[0-9] ]] && ! cmp -s "$tmp/kex.out" "$tmp/py.out" &&
                    fail "$id: CPython printed $(tr '\n' ' ' <"$tmp/py.out")but tavomi printed" \
                        "$(tr '\n' ' ' <"$tmp/kex.out")"
            fi
            [[ -n $lua && -f $progs/$stem.lua ]] && l=$(peak lua "$lua" "$progs/$stem.lua" "$n")
            printf '%-14s %10s %10s %8s  %s\n' "$id" "$t" "$p" "$l" "${what//\{n\}/$(with_commas "$n")}"
        done
    fi
fi

echo
failures=$(wc -l <"$tmp/failures")
if ((failures > 0)); then
    echo "bench: $failures FAILED:"
    sed 's/^/  /' "$tmp/failures"
    exit 1
fi
echo "bench: all outputs agree"
