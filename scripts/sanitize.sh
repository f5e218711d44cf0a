#!/usr/bin/env bash
# Builds Quillmoor with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Usage: scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh asan
source scripts/sanitizers.sh
ctest --preset asan -j"$(nproc)"
