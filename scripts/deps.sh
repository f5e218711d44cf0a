#!/usr/bin/env bash
# Installs the Debian packages given as arguments that are not installed yet; with --build-dep,
# the build dependencies of debian/control that are not satisfied yet (apt-get build-dep ./).
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

missing=()
if [ "${1:-}" = --build-dep ]; then
    dpkg-checkbuilddeps >/dev/null 2>&1 && exit 0
    missing=(--build-dep)
else
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -qq
if [ "${missing[0]}" = --build-dep ]; then
    echo "Installing the build dependencies of debian/control"
    "${apt[@]}" build-dep -y -qq --no-install-recommends ./
else
    echo "Installing: ${missing[*]}"
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
