#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and fuzz Tavomi; does nothing when they
# are all there. Extra package names given as arguments are installed too (e.g. clang-format).
set -euo pipefail

packages=(
    # Toolchain and build
    build-essential
    cmake
    ninja-build
    pkg-config
    # Libraries the runtime links
    qt6-base-dev
    libpcre2-dev
    libicu-dev
    libxcb1-dev
    libxcb-xtest0-dev
    libarchive-dev
    libgcab-dev
    libcurl4-openssl-dev
    # Tests
    libgtest-dev
    libgmock-dev
    googletest
    # Archive tools that check our archives from outside
    lhasa
    unar
    gcab
    libarchive-tools
    # saved PNG files are decoded without Qt in the tests
    zlib1g-dev
    # clang with libFuzzer and its sanitizer runtimes
    clang
    libclang-rt-14-dev
    # Headless GUI runs and Japanese glyphs; xclip and xprop (x11-utils) let the tests read
    # the clipboard and window states an X server holds
    xvfb
    xauth
    xclip
    x11-utils
    fonts-ipafont-gothic
    # The install test checks the desktop entry; make bench measures peak memory
    desktop-file-utils
    time
    # Japanese words on Qt's standard buttons, menus and dialogs
    qt6-translations-l10n
    # Kanji readings (loaded at run time)
    mecab
    libmecab2
    mecab-ipadic-utf8
)
packages+=("$@")

is_installed() {
    [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == "install ok installed" ]]
}

missing=()
for p in "${packages[@]}"; do
    is_installed "$p" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if ((EUID != 0)); then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

# apt-get succeeds on some partial outcomes; make sure every package really is there.
still=()
for p in "${missing[@]}"; do
    is_installed "$p" || still+=("$p")
done
if ((${#still[@]} > 0)); then
    echo "install-deps: still missing after install: ${still[*]}" >&2
    exit 1
fi
