#!/usr/bin/env bash
# Runs Parlowin without a display on simulated lines: the demo scenario shipped in
# demo/ (a call picked up on an extension, then a call answered with the greeting
# and a message), on a temporary data folder. Prints the journal as it grows and
# lists the recordings at the end.
set -euo pipefail
BUILD_DIR="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEMO_HOME="$(mktemp -d /tmp/parlowin-demo-XXXXXX)"
export PARLOWIN_HOME="$DEMO_HOME/data" XDG_CONFIG_HOME="$DEMO_HOME/config"
export PARLOWIN_SIM_SCRIPT="${PARLOWIN_SIM_SCRIPT:-$ROOT/demo/demo.scn}"
mkdir -p "$PARLOWIN_HOME/LogFiles" "$XDG_CONFIG_HOME/Parlowin"
cp "$ROOT/demo/Greeting.wav" "$PARLOWIN_HOME/"

# A line already set up and calibrated (rings 2000 ms apart), answered after
# four rings, recordings in waveFiles.
cat > "$XDG_CONFIG_HOME/Parlowin/Parlowin.ini" <<INI
[Config]
Language=0
Line=1
Line0=1
Time=195
Rings=4
SaveFile=$PARLOWIN_HOME/waveFiles/
[Line0]
Param1=2100
Param2=2100
Param3=2100
Param4=2100
Param5=2100
Param6=2150
INI

echo "Data folder: $PARLOWIN_HOME"
echo "Scenario:    $PARLOWIN_SIM_SCRIPT"
echo "Journal (as it happens):"
JOURNAL="$PARLOWIN_HOME/LogFiles/$(date +%y-%m-%d).txt"
touch "$JOURNAL"
tail -n +1 -F "$JOURNAL" 2>/dev/null | sed -u 's/^/  /' &
TAIL_PID=$!
status=0
"$BUILD_DIR/parlowin" 2>"$DEMO_HOME/stderr.txt" || status=$?
sleep 0.5
kill "$TAIL_PID" 2>/dev/null || true
wait "$TAIL_PID" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    echo "Parlowin ended with status $status:"
    cat "$DEMO_HOME/stderr.txt"
fi

echo "Recordings:"
shopt -s nullglob
found=0
for f in "$PARLOWIN_HOME"/waveFiles/*.wav; do
    found=1
    seconds=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$f" 2>/dev/null || echo "?")
    printf '  %s  %6.1f s  %s bytes\n' "$f" "$seconds" "$(stat -c %s "$f")"
done
[ "$found" -eq 1 ] || echo "  (none)"
exit "$status"
