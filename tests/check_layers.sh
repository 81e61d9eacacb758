#!/usr/bin/env bash
# The layers of src/, checked from the sources: an include may only run down the order
#   base → document → render, notes → ui → window → app
# (render and notes stand side by side and do not include each other), and Qt appears only in
# the platform layer: files named *_qt.cpp / *_qt.h and the entry point src/app/main.cpp. A core
# file includes neither a Qt header nor a *_qt.h header. Prints every offending line and exits 1.
# Usage: check_layers.sh [src folder]   (default: the src/ beside this script)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

declare -A rank=([base]=0 [document]=1 [render]=2 [notes]=2 [ui]=3 [window]=4 [app]=5)
failures=0
fail() {
    echo "check_layers: $*" >&2
    failures=$((failures + 1))
}

for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ -n "${rank[$folder]+set}" ] || fail "src/$folder is in no layer: add it to the order in $0"
done

while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    folder=${rel%%/*}
    [ -n "${rank[$folder]+set}" ] || continue
    name=$(basename "$file")
    platform=0
    [[ $name == *_qt.cpp || $name == *_qt.h || $rel == app/main.cpp ]] && platform=1
    while IFS=: read -r lineno line; do
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+) ]] || continue
        target=${BASH_REMATCH[2]}
        if [ "${BASH_REMATCH[1]}" = "<" ]; then
            if [[ $platform == 0 && $target =~ ^Q ]]; then
                fail "src/$rel:$lineno: Qt header <$target> outside the platform layer (*_qt files)"
            fi
            continue
        fi
        to=${target%%/*}
        [ "$to" != "$target" ] || continue
        if [[ $platform == 0 && $target == *_qt.h ]]; then
            fail "src/$rel:$lineno: platform header \"$target\" included by a core file"
        fi
        [ -n "${rank[$to]+set}" ] || continue
        [ "$to" = "$folder" ] && continue
        if ((rank[$to] >= rank[$folder])); then
            fail "src/$rel:$lineno: $folder includes \"$target\" from $to, which is not below it"
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if ((failures > 0)); then
    echo "check_layers: $failures offending include(s)" >&2
    exit 1
fi
echo "check_layers: every include runs down the layers; Qt only in *_qt files and main.cpp"
