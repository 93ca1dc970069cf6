#!/usr/bin/env bash
# `make install` staged into a temporary DESTDIR: the binary, the man page, the desktop entry
# and the MIME types land where desktops look for them, are valid, agree with each other, and
# the installed binary runs a program. Usage: install_test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

prefix=/opt/tavomi-test
stage=$work/stage
root=$stage$prefix
if ! DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install"
fi

bin=$root/bin/tavomi
man=$root/share/man/man1/tavomi.1
desktop=$root/share/applications/tavomi.desktop
mimexml=$root/share/mime/packages/tavomi.xml
module=$root/lib/tavomi/libtavomi_qt.so
transfer=$root/lib/tavomi/libtavomi_transfer.so
for f in "$bin" "$module" "$transfer" "$man" "$desktop" "$mimexml"; do
    [[ -f $f ]] || fail "not installed: ${f#"$stage"}"
done
[[ -x $bin ]] || fail "the installed tavomi is not executable"
# Nothing outside the prefix, and no caches written into a staging folder.
extra=$(cd "$stage" && find . -type f | grep -v "^.$prefix/" || true)
[[ -z $extra ]] || fail "installed outside the prefix: $extra"
[[ ! -e $root/share/mime/globs2 ]] || fail "a DESTDIR install refreshed the MIME cache"

# The installed binary runs a program.
printf '「こんにちは」と表示\n' >"$work/hello.kex"
out=$("$bin" --console "$work/hello.kex" 2>&1)
[[ $out == こんにちは ]] || fail "installed tavomi printed: $out"
# ... and finds its window module there (offscreen without a display).
printf 'ウィンドウ2を作る\nボタン1を作る\nボタン１の内容は、「押す」\nボタン１の内容を表示\n終了\n' >"$work/window.kex"
out=$("$bin" --console "$work/window.kex" 2>/dev/null)
[[ $out == 押す ]] || fail "installed tavomi with a window printed: $out"
# ... and its transfer module (an archive written and read back).
printf 'a' >"$work/a.txt"
printf '「a.txt」を「t.zip」に圧縮\n「t.zip」を「out」に解凍\n開け(「out/a.txt」)を表示\n' >"$work/zip.kex"
out=$(cd "$work" && "$bin" --console zip.kex 2>&1)
[[ $out == a ]] || fail "installed tavomi with an archive printed: $out"

# The desktop entry: valid, runs tavomi on the file, claims both program types.
if command -v desktop-file-validate >/dev/null; then
    msgs=$(desktop-file-validate "$desktop" 2>&1)
    [[ $? == 0 && -z $msgs ]] || fail "desktop-file-validate: $msgs"
else
    fail "desktop-file-validate is missing (desktop-file-utils)"
fi
grep -qx 'Exec=tavomi %f' "$desktop" || fail "the desktop entry does not run tavomi on a file"
grep -q '^Name\[ja\]=' "$desktop" || fail "no Japanese name in the desktop entry"
grep -q '^Comment\[ja\]=' "$desktop" || fail "no Japanese comment in the desktop entry"
mimetypes=$(sed -n 's/^MimeType=//p' "$desktop")

# The MIME package builds into a database that maps both extensions to the types the
# desktop entry claims.
if command -v update-mime-database >/dev/null; then
    mkdir -p "$work/mime/packages"
    cp "$mimexml" "$work/mime/packages/"
    # (Its only note otherwise says that the folder is not where applications look.)
    if ! XDG_DATA_DIRS=$work update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
        [[ -s $work/mime.log ]]; then
        fail "update-mime-database: $(cat "$work/mime.log")"
    fi
    for pair in kex:text/x-tavomi-program kxq:application/x-tavomi-encoded-program; do
        ext=${pair%%:*} type=${pair#*:}
        grep -q ":$type:\*\.$ext$" "$work/mime/globs2" 2>/dev/null ||
            fail "*.$ext is not $type in the MIME database"
        [[ $mimetypes == *"$type;"* ]] || fail "the desktop entry does not claim $type"
    done
else
    fail "update-mime-database is missing (shared-mime-info)"
fi

# The man page renders without warnings and names every option --help lists.
if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man page warnings: $warnings"
fi
for opt in $("$bin" --help | grep -o -- '--[a-z]*' | sort -u) TAVOMI_CODEPAGE; do
    grep -q -- "${opt//-/\\\\-}" "$man" || fail "the man page does not mention $opt"
done

((failures == 0)) && echo "install: all checks passed"
((failures == 0))
