#!/usr/bin/env bash
# Fails on an #include that runs up the layers: a folder of the program may include
# only itself and the folders listed before it in PARLOWIN_FOLDERS (CMakeLists.txt),
# and the line devices under telephony/ do not include one another. Tests, benchmarks
# and tools sit above everything and are not checked.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

read -r -a layers < <(sed -n 's/^set(PARLOWIN_FOLDERS \(.*\))$/\1/p' CMakeLists.txt)
[ ${#layers[@]} -gt 0 ] || { echo "check-layers: no PARLOWIN_FOLDERS in CMakeLists.txt" >&2; exit 2; }
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
# Every folder with code must have a place in the order.
for dir in */; do
    dir=${dir%/}
    case "$dir" in tests | bench | tools | build* | packaging | docs) continue ;; esac
    [ -n "${rank[$dir]+set}" ] && continue
    if [ -n "$(find "$dir" \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
        echo "$dir/: code in a folder that is not in PARLOWIN_FOLDERS" >&2
        status=1
    fi
done

while IFS=: read -r file line text; do
    from=${file%%/*}
    target=${text#*\"}
    target=${target%%\"*}
    to=${target%%/*}
    [ "$to" = "$target" ] && continue # a system or same-folder name
    [ -n "${rank[$to]+set}" ] || continue
    if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
        echo "$file:$line: includes $target, a layer above $from/" >&2
        status=1
    fi
    if [[ $file == telephony/*/* && $target == telephony/*/* ]]; then
        device=${file#telephony/}
        other=${target#telephony/}
        if [ "${device%%/*}" != "${other%%/*}" ]; then
            echo "$file:$line: includes $target, another line device" >&2
            status=1
        fi
    fi
done < <(grep -rnE '^#include "' --include='*.cpp' --include='*.h' "${layers[@]}")

[ $status -eq 0 ] && echo "check-layers: ${layers[*]}: no include runs up the layers"
exit $status
