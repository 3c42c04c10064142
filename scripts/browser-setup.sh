#!/usr/bin/env bash
# Installs playwright-core (the version tests/browser/package.json names) into
# tests/browser/node_modules, which git ignores; the browser itself is Debian's
# chromium. Run by ./test; the browser test skips itself when either is missing.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT/tests/browser"
[ -d node_modules/playwright-core ] && exit 0
# Debian's nodejs comes without npm (a Node.js from elsewhere brings its own).
if ! command -v npm >/dev/null; then
    source "$ROOT/scripts/packages.sh"
    PACKAGES=(npm)
    (install_packages) || true
fi
command -v npm >/dev/null || { echo "browser-setup: npm is missing; the browser test will skip"; exit 0; }
npm install --no-audit --no-fund --ignore-scripts --silent
