#!/usr/bin/env bash
# Writes the straight-line arithmetic benchmark: PAIRS pairs of assignments, then one line
# that shows both variables, as bench/x3_straight.kex and the same program in Python.
# Usage: bench/gen_straight.sh [PAIRS]   (default 1000, i.e. 2000 assignment lines)
set -euo pipefail
pairs=${1:-1000}
here=$(cd "$(dirname "$0")" && pwd)
kex=$here/x3_straight.kex
py=$here/x3_straight.py

{
    for ((i = 0; i < pairs; i++)); do
        printf 'X＝X＋1\nY＝X×2－1\n'
    done
    printf '「［X］,［Y］」と表示\n'
} > "$kex"

{
    # An unset variable reads as empty, which counts as 0.
    printf 'X = 0\n'
    for ((i = 0; i < pairs; i++)); do
        printf 'X = X + 1\nY = X * 2 - 1\n'
    done
    printf 'print(f"{X},{Y}")\n'
} > "$py"
