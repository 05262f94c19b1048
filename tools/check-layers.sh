#!/usr/bin/env bash
# Fails when a folder includes a folder that is not below it, so the code reads and tests from
# the bottom up. From the bottom: dsp; processor and state (a pair by design: the platform keeps a
# reference to its processor); style; panel, browser and online; editor; the plug-in type;
# formats. A folder includes its own files and those of the folders below it, nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=(
    [dsp]=0
    [processor]=1 [state]=1
    [style]=2
    [panel]=3 [browser]=3 [online]=3
    [editor]=4
    [plugin]=5
    [formats]=6
)

folders=()
for folder in "${!rank[@]}"; do
    folders+=("$folder/")
done

failed=0
while IFS=: read -r file line text; do
    from="${file%%/*}"
    to="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")"
    [ "$to" = "$from" ] && continue
    if [ -z "${rank[$to]+set}" ]; then
        echo "$file:$line: includes \"$to/\", which is no folder of the plug-in's" >&2
        failed=1
    elif [ "${rank[$to]}" -lt "${rank[$from]}" ]; then
        continue
    elif [ "${rank[$to]}" -eq 1 ] && [ "${rank[$from]}" -eq 1 ]; then
        continue
    else
        echo "$file:$line: $from/ includes $to/, which is not below it" >&2
        failed=1
    fi
done < <(git ls-files "${folders[@]}" | grep -E '\.(h|cpp)$' |
    xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' || true)

# The signal path is plain C++: no framework header either.
if git ls-files dsp | grep -E '\.(h|cpp)$' | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<juce' >&2; then
    echo "dsp/ includes a framework header" >&2
    failed=1
fi

[ "$failed" -eq 0 ] && echo "layers: every folder includes only folders below it"
exit "$failed"
