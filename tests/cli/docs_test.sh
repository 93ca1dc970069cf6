#!/usr/bin/env bash
# The README shows example programs as they are: a fenced block right after a line that links
# examples/NAME.kex must be that file, byte for byte. Usage: docs_test.sh SOURCE_DIR
set -u
src=$1
failures=0
shown=0
while IFS= read -r name; do
    block=$(awk -v link="[examples/$name](examples/$name):" '
        index($0, link) { want = 1; next }
        want && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$src/README.md")
    shown=$((shown + 1))
    if [[ ! -f $src/examples/$name ]]; then
        echo "FAIL README links examples/$name, which does not exist"
        failures=$((failures + 1))
    elif [[ $block != "$(cat "$src/examples/$name")" ]]; then
        echo "FAIL README shows another program under examples/$name:"
        diff <(echo "$block") "$src/examples/$name" | head -20
        failures=$((failures + 1))
    fi
done < <(grep -o '\[examples/[^]]*\.kex\](examples/[^)]*):$' "$src/README.md" | sed 's/^\[examples\/\([^]]*\)\].*/\1/')
((shown > 0)) || { echo "FAIL no example program is shown in the README"; failures=$((failures + 1)); }
echo "docs: $shown example(s) checked, $failures failed"
((failures == 0))
