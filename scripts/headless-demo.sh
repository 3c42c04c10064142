#!/usr/bin/env bash
# Runs Parlowin without a display on a temporary data folder.
set -euo pipefail
BUILD_DIR="$1"
DEMO_HOME="$(mktemp -d /tmp/parlowin-demo-XXXXXX)"
export PARLOWIN_HOME="$DEMO_HOME/data" XDG_CONFIG_HOME="$DEMO_HOME/config"
export PARLOWIN_UNATTENDED=1
mkdir -p "$PARLOWIN_HOME"
echo "Data folder: $PARLOWIN_HOME"
timeout 20 "$BUILD_DIR/parlowin" || true
echo "Journal:"
cat "$PARLOWIN_HOME"/LogFiles/*.txt 2>/dev/null || true
