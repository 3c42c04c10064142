#!/usr/bin/env bash
# Speaks one language's prompt table into the line's format (8 kHz, 16-bit, mono
# PCM WAVE), one file per id: speak-prompts.sh TABLE VOICE OUT_DIR [STAMP].
# TABLE holds "id<TAB>text" lines ("#" starts a comment); "beep" is made as a tone.
# The folder is built beside OUT_DIR and swapped in whole, so an id dropped from
# the table leaves no old file behind and a failed run leaves the last good set.
set -euo pipefail
table=$1 voice=$2 out=$3 stamp=${4:-}
command -v espeak-ng >/dev/null || { echo "speak-prompts: espeak-ng is not installed" >&2; exit 1; }
command -v sox >/dev/null || { echo "speak-prompts: sox is not installed" >&2; exit 1; }

work="$out.new"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Silence at either end is trimmed so joined prompts follow each other closely;
# a sentence then ends on a short pause, a word or a number on a shorter one.
speak() {
    local id=$1 text=$2 tail=0.08
    case "$text" in *. | *\? | *！ | *。 | *： | *:) tail=0.3 ;; esac
    espeak-ng -v "$voice" -s 150 -w "$work/$id.raw.wav" -- "$text"
    sox -V1 "$work/$id.raw.wav" -r 8000 -b 16 -c 1 -e signed-integer "$work/$id.wav" \
        silence 1 0.005 0.1% reverse silence 1 0.005 0.1% reverse norm -3 pad 0.03 "$tail"
    rm -f "$work/$id.raw.wav"
}

ids=()
while IFS=$'\t' read -r id text || [ -n "$id" ]; do
    case "$id" in '' | \#*) continue ;; esac
    [[ $id =~ ^[a-z0-9-]+$ ]] || { echo "$table: bad id '$id'" >&2; exit 1; }
    [ -n "$text" ] || { echo "$table: '$id' has no text" >&2; exit 1; }
    speak "$id" "$text" </dev/null &
    ids+=("$id")
    # A few at a time: each is short, and the machine is shared.
    if ((${#ids[@]} % 4 == 0)); then wait; fi
done <"$table"
wait
# A speaker that failed in the background shows as a missing file.
for id in "${ids[@]}"; do
    [ -s "$work/$id.wav" ] || { echo "$table: '$id' was not spoken" >&2; exit 1; }
done
sox -V1 -n -r 8000 -b 16 -c 1 -e signed-integer "$work/beep.wav" synth 0.5 sine 1000 vol 0.5

rm -rf "$out"
mv "$work" "$out"
trap - EXIT
[ -z "$stamp" ] || touch "$stamp"
