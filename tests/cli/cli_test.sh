#!/usr/bin/env bash
# Command-line behaviour of tavomi: options, exit statuses, the run switch, the encoded form
# and Ctrl+C. Usage: cli_test.sh TAVOMI
set -u
tavomi=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
pass=0

# check NAME EXPECTED_EXIT STREAM PATTERN -- ARGS...: runs tavomi ARGS, checks the exit status
# and that STREAM (out or err) contains PATTERN (a fixed string; empty: no check).
check() {
    local name=$1 want=$2 stream=$3 pattern=$4
    shift 5
    local got
    timeout 20 "$tavomi" "$@" >out.txt 2>err.txt </dev/null
    got=$?
    local text
    text=$(cat "$stream.txt")
    if [[ $got != "$want" ]] || { [[ -n $pattern ]] && [[ $text != *"$pattern"* ]]; }; then
        echo "FAIL $name: exit $got (want $want); $stream: $text"
        failures=$((failures + 1))
    else
        pass=$((pass + 1))
    fi
}

printf '「動いた」と表示\n' >prog.kex
printf '「引数は［コマンドライン］」と表示\n' >args.kex
printf '「こんにちは」と表示\r\n「二行目」と表示\r' >crlf.kex
# CP932 bytes of 「表示」と表示
printf '\x81\x75\x95\x5c\x8e\xa6\x81\x76\x82\xc6\x95\x5c\x8e\xa6\n' >sjis.kex

check "runs a program" 0 out "動いた" -- --console prog.kex
check "run switch, any case" 0 out "動いた" -- /RUN prog.kex
check "run switch as one word" 0 out "動いた" -- "/run prog.kex"
check "arguments become the start-up setting" 0 out "引数はa b" -- --console args.kex a b
check "CR LF and CR line ends" 0 out "二行目" -- --console crlf.kex
check "CP932 program file" 0 out "表示" -- --console sjis.kex
check "missing program file" 1 err "nothere.kexが見つかりません。" -- --console nothere.kex
check "unknown option" 2 err "知らないオプションです: --bogus" -- --bogus prog.kex
check "unknown code page" 2 err "知らない文字コードです" -- --codepage=latin9 prog.kex
# Encoding 0 follows TAVOMI_CODEPAGE unless the option says otherwise: あ in UTF-8 or CP932.
printf '「あ」を「cp.txt」に保存\n開け(「cp.txt」,バイナリ)を表示\n' >codepage.kex
TAVOMI_CODEPAGE=UTF-8 check "code page from the environment" 0 out "227,129,130" -- --console codepage.kex
TAVOMI_CODEPAGE=utf8 check "the option wins over the environment" 0 out "130,160" -- --console --codepage=cp932 codepage.kex
TAVOMI_CODEPAGE=latin9 check "bad code page in the environment" 2 err "TAVOMI_CODEPAGE" -- --console codepage.kex
check "help" 0 out "--encode" -- --help
check "help names the code page variable" 0 out "TAVOMI_CODEPAGE" -- --help
check "version" 0 out "tavomi " -- --version
DISPLAY= WAYLAND_DISPLAY= check "no program and no display prints the usage" 2 err "使い方" --

# The encoded form runs like the text it came from, and encoding refuses bad input cleanly.
check "encode" 0 out "" -- --encode crlf.kex enc.kxq
check "run the encoded form" 0 out "二行目" -- --console enc.kxq
check "encode a missing file" 1 err "nothere.kexが見つかりません。" -- --encode nothere.kex x.kxq
if cmp -s crlf.kex enc.kxq; then
    echo "FAIL encoded form equals the plain text"
    failures=$((failures + 1))
fi

# Ctrl+C stops a program that waits for events forever.
printf '待機\n' >wait.kex
"$tavomi" --console wait.kex >/dev/null 2>&1 &
pid=$!
sleep 0.5
kill -INT "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL Ctrl+C did not stop 待機"
    kill -9 "$pid"
    failures=$((failures + 1))
else
    wait "$pid"
    status=$?
    if [[ $status != 0 ]]; then
        echo "FAIL Ctrl+C: exit $status (want 0)"
        failures=$((failures + 1))
    else
        pass=$((pass + 1))
    fi
fi

echo "cli: $pass passed, $failures failed"
((failures == 0))
