#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench) and runs every one of them headless.
# Extra arguments go to the Google Benchmark binaries (e.g. --benchmark_filter=decipher).
set -euo pipefail
cd "$(dirname "$0")/.."

# time measures the command-line program's peak memory.
bash scripts/deps.sh time
bash scripts/build.sh bench >/dev/null

export QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORMTHEME=
# The offscreen platform reports every window feature it only fakes; those lines hide nothing.
quiet() { grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR' || true; }

echo "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
for b in bench_cipher bench_windows; do
    echo
    echo "== $b"
    ./build-bench/bench/$b "$@" 2> >(quiet >&2)
done
echo
echo "== bench_startup"
./build-bench/bench/bench_startup 2> >(quiet >&2)
echo
bash bench/bench_cli.sh build-bench/quillmoor-cli
echo
bash bench/bench_solve.sh build-bench/quillmoor-cli
echo
# The solver's goals on held-out English: several minutes, attacks on half the cores side by side.
echo "== bench_solver"
./build-bench/bench/bench_solver
