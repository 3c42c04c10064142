#!/usr/bin/env bash
# Checks the files the package installs for the desktop, as the tools that read
# them do: the menu entry, the AppStream description, the manual pages, the icons
# and the udev rule. Any complaint fails. Run by CTest (label packaging).
set -uo pipefail
DIR="$(cd "$(dirname "$0")" && pwd)"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out="$(desktop-file-validate "$DIR/parlowin.desktop" 2>&1)" || fail "desktop-file-validate: $out"
# Hints are suggestions; warnings and errors are not accepted.
if grep -Eq "error:|warning:" <<<"$out"; then fail "$out"; fi
grep -qx "Categories=AudioVideo;Audio;Recorder;Telephony;" "$DIR/parlowin.desktop" ||
    fail "menu categories changed"

out="$(appstreamcli validate --no-net --pedantic "$DIR/org.parlowin.parlowin.metainfo.xml" 2>&1)" ||
    fail "appstreamcli: $out"
grep -q "<launchable type=\"desktop-id\">parlowin.desktop</launchable>" \
    "$DIR/org.parlowin.parlowin.metainfo.xml" || fail "metainfo does not launch parlowin.desktop"

for page in parlowin.1 parlowin-tsenc.1; do
    out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$DIR/$page" 2>&1 >/dev/null)"
    [ -z "$out" ] || fail "$page: $out"
done

# The icons: the named sizes, and the PNGs rendered from the SVG as committed.
for size in 48 128; do
    info="$(file -b "$DIR/icons/parlowin-$size.png")"
    grep -q "PNG image data, $size x $size" <<<"$info" || fail "parlowin-$size.png: $info"
done
grep -q "<svg" "$DIR/icons/parlowin.svg" || fail "parlowin.svg is no SVG"

# Every rule line of the udev rule: a known-modem line with four hex digits each.
while IFS= read -r line; do
    case "$line" in
    "" | "#"*) continue ;;
    'ACTION!="add|change|move|bind", GOTO="parlowin_voice_modems_end"') ;;
    'LABEL="parlowin_voice_modems_end"') ;;
    *)
        [[ "$line" =~ ^ATTRS\{idVendor\}==\"[0-9a-f]{4}\",\ ATTRS\{idProduct\}==\"[0-9a-f]{4}\",\ ENV\{ID_MM_DEVICE_IGNORE\}=\"1\"$ ]] ||
            fail "udev rule line: $line"
        ;;
    esac
done <"$DIR/70-parlowin-voice-modems.rules"

# The user service: the program headless, restarted after a failure, started
# with the user's manager (at boot, with lingering).
for line in "ExecStart=/usr/bin/parlowin --headless" "Restart=on-failure" "WantedBy=default.target"; do
    grep -qx "$line" "$DIR/parlowin.service" || fail "parlowin.service lacks $line"
done

[ "$failed" -eq 0 ] && echo "packaging files: all accepted"
exit "$failed"
