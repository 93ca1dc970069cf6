#!/usr/bin/env bash
# Start-up maps only what a program needs. The window module: a program that shows no window
# never maps Qt, one that does opens the module beside tavomi (or in ../lib/tavomi/ when
# installed), and a missing module is reported.
# Usage: window_module_test.sh TAVOMI
set -u
tavomi=$1
module=$(dirname "$tavomi")/libtavomi_qt.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
pass=0

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# run NAME EXIT OUT_PATTERN ERR_PATTERN QT -- TAVOMI ARGS...: runs under LD_DEBUG=files, checks
# the exit status, that standard output and error contain the patterns (empty: no check) and
# whether any libQt6 library was mapped (QT is yes or no).
run() {
    local name=$1 want=$2 out_pattern=$3 err_pattern=$4 qt=$5
    shift 6
    local got
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/trace" timeout 20 "$@" >out.txt 2>err.txt </dev/null
    got=$?
    cat "$work"/trace.* >loader.txt 2>/dev/null
    rm -f "$work"/trace.*
    # The loader's trace must be there, or the Qt check below proves nothing.
    if ! grep -q 'file=libstdc++' loader.txt; then
        fail "$name: no loader trace"
        return
    fi
    local mapped=no
    grep -q 'file=libQt6' loader.txt && mapped=yes
    if [[ $got != "$want" ]]; then
        fail "$name: exit $got (want $want); err: $(cat err.txt)"
    elif [[ -n $out_pattern && $(cat out.txt) != *"$out_pattern"* ]]; then
        fail "$name: output $(cat out.txt) (want $out_pattern)"
    elif [[ -n $err_pattern && $(cat err.txt) != *"$err_pattern"* ]]; then
        fail "$name: error output $(cat err.txt) (want $err_pattern)"
    elif [[ $mapped != "$qt" ]]; then
        fail "$name: Qt mapped: $mapped (want $qt)"
    else
        pass=$((pass + 1))
    fi
}

printf '「hello」と表示\n「あ」を未知の命令\n' >hello.kex
printf 'A＝3×4\nAを「result.txt」へ保存\n' >compute.kex
printf 'ボタン1を作る\nボタン１の位置は、「10,20」\nボタン１の位置を表示\n' >window.kex

run "console hello" 0 hello "エラー番号" no -- "$tavomi" --console hello.kex
# ICU, too, waits for the first sort or case-folded search that needs it.
if grep -q 'file=libicu' loader.txt; then
    fail "console hello mapped ICU"
else
    pass=$((pass + 1))
fi
# A display makes boxes real dialogs, but a program that shows nothing opens no toolkit.
DISPLAY=:tavomi-test-none run "computing with a display" 0 "" "" no -- "$tavomi" compute.kex
[[ $(cat result.txt 2>/dev/null) == 12 ]] || fail "computing with a display saved $(cat result.txt)"
run "window under --console" 0 "10,20" "" yes -- "$tavomi" --console window.kex
# Copying a file goes to no clipboard; the clipboard form needs the toolkit.
printf '「x」を「a.txt」へ保存\n「a.txt」を「b.txt」にコピー\n開け(「b.txt」)を表示\n' >filecopy.kex
run "file copy" 0 x "" no -- "$tavomi" --console filecopy.kex
printf '「y」をコピー\n貼り付けを表示\n' >clipboard.kex
run "clipboard copy" 0 y "" yes -- "$tavomi" --console clipboard.kex

# Ctrl+C still stops a program waiting with a window (the Qt event pump's wait).
printf 'ウィンドウ2を作る\n待機\n' >wait.kex
"$tavomi" --console wait.kex >/dev/null 2>&1 &
pid=$!
sleep 1
kill -INT "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "Ctrl+C did not stop a window's 待機"
    kill -9 "$pid"
else
    wait "$pid"
    status=$?
    [[ $status == 0 ]] && pass=$((pass + 1)) || fail "Ctrl+C with a window: exit $status"
fi

# Installed layout: bin/tavomi finds lib/tavomi/libtavomi_qt.so.
mkdir -p inst/bin inst/lib/tavomi
cp "$tavomi" inst/bin/tavomi
cp "$module" inst/lib/tavomi/
run "installed layout" 0 "10,20" "" yes -- inst/bin/tavomi --console window.kex

# Without the module: programs without windows still run; the first window or dialog ends the
# run with a message and status 1.
mkdir alone
cp "$tavomi" alone/tavomi
run "no module, no window" 0 hello "" no -- alone/tavomi --console hello.kex
run "no module, a window" 1 "" "libtavomi_qt.so" no -- alone/tavomi --console window.kex
DISPLAY=:tavomi-test-none run "no module, a box" 1 "" "libtavomi_qt.so" no -- alone/tavomi hello.kex

echo "window module: $pass passed, $failures failed"
((failures == 0))
