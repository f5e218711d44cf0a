#!/usr/bin/env bash
# Installs the Debian packages the build needs that are missing, then configures and builds one of
# the presets of CMakePresets.json: default (build/, the default), portable, asan, fuzz or bench
# (build-NAME/). Every build folder is made here and nowhere else.
# Usage: scripts/build.sh [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}"
# A folder made before the presets by another generator is made anew.
folder=build
[ "$preset" = default ] || folder="build-$preset"
if [ -f "$folder/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt"; then
    rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
