#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its seed
# corpus (the corpus in the repository is never grown). Exits non-zero when a target fails.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bash scripts/deps.sh clang libclang-rt-14-dev
# Only the core and the targets: the windows are not needed here.
bash scripts/build.sh fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source scripts/sanitizers.sh

failed=0
summary=()
for target in fuzz_keyfile fuzz_decoder fuzz_roundtrip fuzz_stream fuzz_ciphertext; do
    case "$target" in
        fuzz_keyfile) max_len=20000 ;;
        *) max_len=4096 ;;
    esac
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
    log="$work/$target/log"
    set +e
    "build-fuzz/fuzz/$target" "$work/$target/corpus" \
        -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" >"$log" 2>&1
    rc=$?
    set -e
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1)"
    if [ "$rc" -eq 0 ]; then
        summary+=("$target: ok, ${runs:-?} runs in ${seconds}s, ${cov:-cov: ?}")
    else
        failed=1
        mkdir -p build-fuzz/artifacts
        cp "$work/$target/artifacts/"* build-fuzz/artifacts/ 2>/dev/null || true
        tail -n 60 "$log" >&2
        summary+=("$target: FAILED (exit $rc), inputs kept in build-fuzz/artifacts/")
    fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
