#!/usr/bin/env bash
# On a real X server (a private Xvfb): what the runtime leaves for other X clients to see.
# A copied text reads back through xclip with LF line breaks; 最前面 and タスクバー表示 0 show
# in the window's _NET_WM_STATE (xprop).
# Usage: x11_desktop_test.sh TAVOMI
set -u
tavomi=$1
for tool in Xvfb xclip xprop; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
xvfb_pid=''
program_pid=''
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# A display number of its own: Xvfb writes the one it chose.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { echo "Xvfb did not start: skipped"; exit 77; }
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# The program stays until the test has looked (the file "seen" appears) or 15 s pass.
cat >"$work/desktop.kex" <<'KEX'
ウィンドウ2を作る
ウィンドウ２の名前は、「TavomiStateCheck」
ウィンドウ２の最前面は、1
ウィンドウ２のタスクバー表示は、0
ウィンドウ２を表示
ウィンドウ3を作る
ウィンドウ３の名前は、「TavomiStateLater」
ウィンドウ３を表示
ウィンドウ３のタスクバー表示は、0
「一行目」＆改行＆「二行目」をコピー
Iに1から150まで繰り返す
　もし「seen」が、"ファイル"なら、抜ける
　0.1を待つ
繰り返し終わり
終了
KEX
cd "$work"
"$tavomi" --console desktop.kex >out.txt 2>err.txt &
program_pid=$!

# state_of TITLE: the _NET_WM_STATE line of the window with that title, once it is there.
state_of() {
    local line=''
    for _ in $(seq 100); do
        line=$(xprop -name "$1" _NET_WM_STATE 2>/dev/null)
        [[ $line == *SKIP_TASKBAR* ]] && break
        sleep 0.1
    done
    echo "$line"
}
state=$(state_of TavomiStateCheck)
[[ $state == *_NET_WM_STATE_ABOVE* ]] || fail "最前面 not in _NET_WM_STATE: $state"
[[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "タスクバー表示 0 not in _NET_WM_STATE: $state"
later=$(state_of TavomiStateLater)
[[ $later == *_NET_WM_STATE_SKIP_TASKBAR* ]] ||
    fail "タスクバー表示 0 on a shown window not in _NET_WM_STATE: $later"
[[ $later != *_NET_WM_STATE_ABOVE* ]] || fail "a window not on top says so: $later"

clip=$(timeout 5 xclip -o -selection clipboard | od -An -c | tr -s ' ')
expected=$(printf '一行目\n二行目' | od -An -c | tr -s ' ')
[[ $clip == "$expected" ]] || fail "clipboard holds [$clip], not [$expected]"

touch "$work/seen"
wait "$program_pid"
status=$?
program_pid=''
((status == 0)) || fail "the program exited with $status: $(head -c 300 err.txt)"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "x11 desktop: passed"
