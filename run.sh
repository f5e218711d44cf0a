#!/usr/bin/env bash
# Installs what is missing, builds Quillmoor and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/quillmoor
