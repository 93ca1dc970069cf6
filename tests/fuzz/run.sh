#!/usr/bin/env bash
# Runs every fuzz target in turn, each for its share of SECONDS: fuzz_core two ninths, the
# readers of outside data the rest (the small channel file and lzh reader half a share each). Usage: run.sh FUZZ_BUILD_DIR SECONDS
# New inputs go to FUZZ_BUILD_DIR/corpus/<target>; tests/fuzz/corpus/<target> only seeds the
# run. The run's home, temporary and working folders are inside FUZZ_BUILD_DIR, so nothing
# the inputs do lands elsewhere. Every target runs even when an earlier one failed; the exit
# status is non-zero when any did.
set -uo pipefail
dir=$(cd "$1" && pwd)
total=$2
src=$(cd "$(dirname "$0")" && pwd)

# name, longest input, share (in eighteenths), extra options
targets=(
    "core 4096 4 -dict=$src/kex.dict"
    "codecs 4096 2"
    "csv 4096 2"
    "forms 4096 2"
    "patterns 1024 2"
    "settings 2048 2"
    "channel 1100 1"
    "lzh 4096 1"
    "pictures 65536 2"
)

mkdir -p "$dir/work" "$dir/home/tmp" "$dir/artifacts"
failed=()
for entry in "${targets[@]}"; do
    read -r name maxlen share extra <<<"$entry"
    seconds=$((total * share / 18))
    ((seconds < 1)) && seconds=1
    mkdir -p "$dir/corpus/$name"
    echo "=== fuzz_$name: $seconds s"
    (
        cd "$dir/work" &&
            HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" \
                XDG_DATA_HOME="$dir/home/.local/share" XDG_CACHE_HOME="$dir/home/.cache" \
                TMPDIR="$dir/home/tmp" QT_QPA_PLATFORM=offscreen \
                timeout -k 10 $((seconds + 300)) \
                "$dir/tests/fuzz_$name" -max_len="$maxlen" -timeout=10 \
                -max_total_time="$seconds" ${extra:+"$extra"} \
                -artifact_prefix="$dir/artifacts/fuzz_$name-" -print_final_stats=1 \
                "$dir/corpus/$name" "$src/corpus/$name"
    ) || failed+=("fuzz_$name")
done
if ((${#failed[@]})); then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $dir/artifacts/)"
    exit 1
fi
