#!/usr/bin/env bash
# The Debian package end to end, run by hand as root: builds it, installs it with
# apt into a clean Debian 12 root made by debootstrap, records one simulated call
# with the installed program, then removes the package and its dependencies and
# checks that nothing is left outside the user's folders.
#
#   scripts/package-test.sh [package.deb]
#
# The base root is made once in debian12-root/base and copied for each run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WORK="$ROOT/debian12-root"
BASE="$WORK/base"
TARGET="$WORK/run"
USER_NAME=caller
USER_HOME=/home/$USER_NAME

[ "$(id -u)" -eq 0 ] || { echo "package-test: run as root (debootstrap, chroot)"; exit 1; }
for tool in debootstrap ffprobe; do
    command -v "$tool" >/dev/null || { echo "package-test: needs $tool"; exit 1; }
done

DEB="${1:-}"
if [ -z "$DEB" ]; then
    BUILD_DIR="${PARLOWIN_BUILD_DIR:-$ROOT/build}"
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target parlowin parlowin-tsenc
    (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
    DEB="$(ls -t "$BUILD_DIR"/parlowin_*_amd64.deb | head -1)"
fi
DEB="$(realpath "$DEB")"
echo "Package: $DEB ($(stat -c %s "$DEB") bytes)"
dpkg-deb -f "$DEB" Depends | tr ',' '\n' | sed 's/^ */  depends: /'

mkdir -p "$WORK"
if [ ! -f "$BASE/.complete" ]; then
    rm -rf "$BASE"
    echo "Making a Debian 12 root (once)..."
    debootstrap --variant=minbase bookworm "$BASE" >"$WORK/debootstrap.log" 2>&1 ||
        { tail -20 "$WORK/debootstrap.log"; exit 1; }
    touch "$BASE/.complete"
fi

mounted=()
cleanup() {
    local m
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT
rm -rf "$TARGET"
cp -a "$BASE" "$TARGET"
for m in proc dev dev/pts sys; do
    case "$m" in
    proc) mount -t proc proc "$TARGET/proc" ;;
    sys) mount -t sysfs sysfs "$TARGET/sys" ;;
    *) mount --bind "/$m" "$TARGET/$m" ;;
    esac
    mounted+=("$TARGET/$m")
done
cp /etc/resolv.conf "$TARGET/etc/resolv.conf"
in_root() { chroot "$TARGET" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# Everything but the user's folders, the package manager's own records, logs and caches.
snapshot() {
    (cd "$TARGET" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./home \
        -o -path ./root -o -path ./tmp -o -path ./run -o -path ./var/lib/dpkg -o -path ./var/lib/apt \
        -o -path ./var/cache -o -path ./var/log -o -path ./etc/resolv.conf \) -prune -o -print |
        LC_ALL=C sort)
}

in_root useradd --create-home --shell /bin/bash "$USER_NAME"
in_root apt-get update -qq
snapshot >"$WORK/before-install.txt"

echo "Installing with apt..."
# The package waits in apt's own cache, which the snapshots leave out.
PKG_IN_ROOT="var/cache/apt/archives/$(basename "$DEB")"
cp "$DEB" "$TARGET/$PKG_IN_ROOT"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "/$PKG_IN_ROOT" >"$WORK/apt-install.log" 2>&1 || { tail -30 "$WORK/apt-install.log"; exit 1; }
in_root dpkg -L parlowin >"$WORK/package-files.txt"
for f in /usr/bin/parlowin /usr/bin/parlowin-tsenc /usr/share/applications/parlowin.desktop \
    /usr/share/icons/hicolor/scalable/apps/parlowin.svg /usr/share/parlowin/demo/demo.scn \
    /usr/share/man/man1/parlowin.1.gz /usr/share/metainfo/org.parlowin.parlowin.metainfo.xml \
    /usr/share/parlowin/prompts/en/greeting.wav /usr/share/parlowin/prompts/zh-Hans/greeting.wav \
    /usr/share/parlowin/prompts/zh-Hant/greeting.wav; do
    grep -qx "$f" "$WORK/package-files.txt" || { echo "FAIL: the package lacks $f"; exit 1; }
done
echo "  $(grep -c . "$WORK/package-files.txt") paths; $(in_root dpkg-query -W -f='${Installed-Size}' parlowin) KiB installed"

# One call on a simulated line: four rings, the greeting, a message of ten seconds.
DATA="$USER_HOME/.local/share/Parlowin"
CONFIG="$USER_HOME/.config"
cat >"$TARGET$USER_HOME/one-call.scn" <<'SCN'
device 0 name="Simulated voice line 0" modes=12
1000 0 ring count=10 interval=2000
1500 0 callerid number=5550188 name="Tom"
15500 0 audio file=/usr/share/parlowin/demo/message.wav
25000 0 hangup
30000 quit
SCN
mkdir -p "$TARGET$DATA/LogFiles" "$TARGET$CONFIG/Parlowin"
cp "$TARGET/usr/share/parlowin/demo/Greeting.wav" "$TARGET$DATA/"
cat >"$TARGET$CONFIG/Parlowin/Parlowin.ini" <<INI
[Config]
Language=0
Line=1
Line0=1
Time=195
Rings=4
SaveFile=$DATA/waveFiles/
[Line0]
Param1=2100
Param2=2100
Param3=2100
Param4=2100
Param5=2100
Param6=2150
INI
in_root chown -R "$USER_NAME:$USER_NAME" "$USER_HOME"

echo "Recording one call with the installed parlowin (offscreen)..."
status=0
chroot --userspec="$USER_NAME:$USER_NAME" "$TARGET" /usr/bin/env -i PATH=/usr/bin:/bin \
    HOME="$USER_HOME" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    PARLOWIN_SIM_SCRIPT="$USER_HOME/one-call.scn" \
    timeout 120 /usr/bin/parlowin >"$WORK/parlowin-stdout.txt" 2>"$WORK/parlowin-stderr.txt" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: parlowin ended with status $status"
    cat "$WORK/parlowin-stderr.txt"
    exit 1
fi
shopt -s nullglob
recordings=("$TARGET$DATA"/waveFiles/*.wav)
if [ ${#recordings[@]} -ne 1 ]; then
    echo "FAIL: ${#recordings[@]} recordings, expected 1"
    exit 1
fi
rec="${recordings[0]}"
seconds="$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$rec")"
codec="$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$rec")"
echo "  ${rec#"$TARGET"}: $codec, $seconds s, $(stat -c %s "$rec") bytes"
awk -v s="$seconds" 'BEGIN { exit !(s >= 8 && s <= 12) }' ||
    { echo "FAIL: the message should last about ten seconds"; exit 1; }
[ "$codec" = truespeech ] || { echo "FAIL: not a TrueSpeech recording"; exit 1; }
grep -a -q "5550188" "$TARGET$DATA"/LogFiles/*.txt ||
    { echo "FAIL: the journal does not name the caller"; exit 1; }
echo "  journal:"
sed 's/^/    /' "$TARGET$DATA"/LogFiles/*.txt | tr -d '\r'

echo "Removing the package, then what apt installed for it..."
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq parlowin >"$WORK/apt-remove.log" 2>&1
left=()
while read -r f; do
    [ -e "$TARGET$f" ] && [ ! -d "$TARGET$f" ] && left+=("$f")
done <"$WORK/package-files.txt"
if [ ${#left[@]} -ne 0 ]; then
    echo "FAIL: left by the package: ${left[*]}"
    exit 1
fi
in_root env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -qq >>"$WORK/apt-remove.log" 2>&1
snapshot >"$WORK/after-remove.txt"
if ! diff "$WORK/before-install.txt" "$WORK/after-remove.txt" >"$WORK/left-over.diff"; then
    echo "FAIL: outside the user's folders the root differs from before the install:"
    head -40 "$WORK/left-over.diff"
    exit 1
fi
echo "  nothing left outside $USER_HOME; the recordings and settings stay there:"
(cd "$TARGET$USER_HOME" && find . -type f | LC_ALL=C sort | sed 's/^/    /')
echo "package test passed"
