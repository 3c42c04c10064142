#!/usr/bin/env bash
# Screenshots of the main window (recordings in both lists, one playing) and of
# the browse window under a virtual X display, and a check that the recording
# played from the window reaches the sound server's sink:
#   scripts/screenshots.sh OUT_DIR [LANGUAGE]     LANGUAGE: 0 English, 1 GB, 2 BIG5
# Needs a built tree (PARLOWIN_BUILD_DIR, default build/), xvfb-run, xdotool,
# xwd and ImageMagick, espeak-ng, and PulseAudio for the sink.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PARLOWIN_BUILD_DIR:-$ROOT/build}"
OUT="$(mkdir -p "$1" && cd "$1" && pwd)"
LANGUAGE="${2:-0}"
SUFFIX=$([ "$LANGUAGE" = 0 ] && echo en || ([ "$LANGUAGE" = 1 ] && echo gb || echo big5))

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export PARLOWIN_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
SAVE="$PARLOWIN_HOME/waveFiles"
mkdir -p "$SAVE" "$XDG_CONFIG_HOME/Parlowin"

# Recordings as the program writes them, from spoken sentences.
say() { espeak-ng -s 150 -w "$WORK/say.wav" "$2"; "$BUILD_DIR/parlowin-tsenc" "$WORK/say.wav" "$SAVE/$1" >/dev/null; }
say "M2026-12-14~09-12-40~5550199.wav" "Hello, this is the garage. Your car is ready."
say "O2026-12-14~11-03-05~5550123.wav" "I am calling about the delivery on Friday."
say "M2026-12-15~08-47-31.wav" "Good morning. The meeting moves to ten o'clock."
say "A2026-12-15~10-20-16~5550187.wav" "Hi, it is Anna. Please call me back this afternoon. Thank you."
say "A2026-12-15~12-05-52.wav" "This is a message for the office. The parcel has arrived."

cat > "$XDG_CONFIG_HOME/Parlowin/Parlowin.ini" <<INI
[Config]
Language=$LANGUAGE
Line=1
Time=195
Rings=4
SaveFile=$SAVE/
Line0=1
[Line0]
Param1=2100
Param2=2100
Param3=2100
Param4=2100
Param5=2100
Param6=2150
[Modem]
Line0=Simulated voice line 0  [12]
[Data]
0=M2026-12-14~09-12-40~5550199.wav
1=O2026-12-14~11-03-05~5550123.wav
2=M2026-12-15~08-47-31.wav
[DataUnread]
0=A2026-12-15~10-20-16~5550187.wav
1=A2026-12-15~12-05-52.wav
INI

source "$ROOT/scripts/sound-server.sh"
start_sound_server
trap 'stop_sound_server; rm -rf "$WORK"' EXIT

export OUT SUFFIX BUILD_DIR WORK
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    set -euo pipefail
    shot() { xwd -root -silent | convert xwd:- -crop "$2" +repage "$OUT/$1-$SUFFIX.png"; }
    "$BUILD_DIR/parlowin" 2>"$WORK/stderr.txt" & APP=$!
    for _ in $(seq 100); do
        WIN=$(xdotool search --onlyvisible --name "Parlowin|\(" 2>/dev/null | head -1 || true)
        [ -n "$WIN" ] && [ "$(xdotool getwindowgeometry "$WIN" | grep -c 632x453)" = 1 ] && break
        sleep 0.2
    done
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    GEOMETRY="${WIDTH}x${HEIGHT}+${X}+${Y}"
    sleep 1.5
    # Double-click the first unheard message: it plays and moves to the recent list.
    parec -d nullsink.monitor --format=s16le --rate=8000 --channels=1 > "$WORK/heard.raw" & REC=$!
    xdotool mousemove $((X + 60)) $((Y + 235)) click --repeat 2 --delay 80 1
    sleep 2
    shot main-window "$GEOMETRY"
    sleep 4
    kill $REC; wait $REC 2>/dev/null || true
    # The browse button, last of the player panel'"'"'s picture buttons.
    xdotool mousemove $((X + 95)) $((Y + 430)) click 1
    sleep 2
    # Read from the window itself: the screen under a modal window without a
    # window manager stays black here.
    BROWS=$(xdotool search --onlyvisible --name "Browse|浏览|瀏覽" | head -1)
    xwd -id "$BROWS" -silent | convert xwd:- "$OUT/browse-window-$SUFFIX.png"
    kill $APP; wait $APP 2>/dev/null || true
'
# What reached the sink: seconds of sound louder than the floor.
python3 - "$WORK/heard.raw" <<'PY'
import array, sys
a = array.array("h", open(sys.argv[1], "rb").read())
loud = [i for i in range(0, len(a), 80) if max(abs(x) for x in a[i:i + 80] or [0]) > 300]
span = (loud[-1] - loud[0] + 80) / 8000 if loud else 0
print(f"sink monitor: {len(a) / 8000:.1f} s recorded, sound from {loud[0] / 8000 if loud else 0:.2f} s for {span:.2f} s")
PY
ls "$OUT"
