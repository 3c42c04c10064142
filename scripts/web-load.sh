#!/usr/bin/env bash
# Loads the web pages of a running Parlowin (parlowin_soak --web PORT) from
# 127.0.0.1 for SECONDS, then stops by itself: CLIENTS clients at once, each
# logging in and asking for the list, a recording's page and its MP3 with byte
# ranges, one request after the other. Prints how many requests were answered.
#   scripts/web-load.sh PORT [SECONDS=60] [CLIENTS=4] [PASSWORD=soak]
set -euo pipefail
port=$1 seconds=${2:-60} clients=${3:-4} password=${4:-soak}
base="https://127.0.0.1:$port"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
end=$((SECONDS + seconds))
client() {
    local jar="$work/jar$1" n=0 id
    curl -ks -m 10 -c "$jar" -o /dev/null --data-binary "password=$password" "$base/login" || true
    while [ $SECONDS -lt $end ]; do
        id=$(curl -ks -m 10 -b "$jar" "$base/" | grep -o '/play/[0-9a-f]*' | head -1 | cut -d/ -f3 || true)
        n=$((n + 1))
        if [ -n "$id" ]; then
            curl -ks -m 10 -b "$jar" -o /dev/null "$base/play/$id" || true
            curl -ks -m 10 -b "$jar" -o /dev/null -H "Range: bytes=0-65535" "$base/audio/$id.mp3" || true
            n=$((n + 2))
        fi
    done
    echo "$n" > "$work/count$1"
}
for c in $(seq 1 "$clients"); do client "$c" & done
wait
echo "web-load: $(cat "$work"/count* | awk '{s += $1} END {print s}') requests answered in ${seconds} s by $clients clients"
