#!/usr/bin/env bash
# Installs what is missing, builds Quillmoor and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/build.sh
ctest --preset default -j"$(nproc)"
