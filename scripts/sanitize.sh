#!/usr/bin/env bash
# Builds Quillmoor with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Usage: scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan

# Leak detection stays on: the GUI tests run clean with it on the offscreen platform.
export ASAN_OPTIONS="halt_on_error=1:print_stacktrace=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
