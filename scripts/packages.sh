#!/usr/bin/env bash
# Installs the Debian 12 packages Parlowin needs to build, test and run; as
# another user than root, prints the one apt-get line to run instead.
# Sourced by scripts/setup.sh and scripts/sanitize.sh.

# poppler-utils (pdftotext) reads printed pages back in the window tests.
# dpkg-dev (dpkg-shlibdeps) lets cpack work out the package's dependencies; file,
# man-db, desktop-file-utils and appstream check the files it installs.
# clang with its runtimes (sanitizers, libFuzzer) and llvm (llvm-symbolizer, for
# readable reports) build and run the sanitizer job; clang-format checks the
# layout of the code, and ccache lets a second build reuse the first one's work.
# qt6-translations-l10n puts Qt's own buttons into Chinese.
# espeak-ng and sox speak the prompts the build makes (audio/prompts/).
# libqt6sql6-sqlite is the SQLite driver of the catalogue of calls and recordings.
# libre-dev and librem-dev are the SIP lines' user agent, RTP and G.711; baresip,
# sip-tester (SIPp) and kamailio are the far ends and the registrar of their tests.
# libcurl sends the mails; python3-aiosmtpd is the mail server of the tests and
# dbus (dbus-daemon) gives the notification tests a private session bus.
# libssl-dev makes the web pages' certificate and hashes their password; curl is
# the web tests' client, chromium and nodejs the browser test's (playwright-core
# comes by npm: scripts/browser-setup.sh).
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libqt6sql6-sqlite
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev llvm clang-format ccache
    xvfb xauth pulseaudio pulseaudio-utils espeak-ng sox ffmpeg codec2-examples
    fonts-dejavu-core fonts-wqy-zenhei qt6-translations-l10n
    poppler-utils dpkg-dev file man-db desktop-file-utils appstream
    libre-dev librem-dev baresip sip-tester kamailio
    python3-aiosmtpd dbus libssl-dev curl chromium nodejs)

install_packages() {
    local missing=() p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "Parlowin needs these Debian packages. Run:"
        echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
        exit 1
    fi
}
