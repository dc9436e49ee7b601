#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quilmar need; only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    clang libclang-rt-14-dev
    libsqlite3-dev sqlite3
    qt6-base-dev qt6-translations-l10n libgl-dev
    libcurl4-openssl-dev libsodium-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-pyftpdlib
    fonts-ipafont-gothic
    xdg-utils
    poppler-utils
    libcups2-dev cups-daemon cups-client
    xvfb openbox xdotool x11-utils libxcb1-dev
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
