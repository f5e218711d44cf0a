#!/usr/bin/env bash
# solve and analyze on a 100 MB ciphertext: wall time and peak memory. solve works on a bounded
# part of a long text and --time-limit ends the whole run, reading included, so both stay flat
# however long the input; analyze streams its count.
# Usage: bench/bench_solve.sh [path to quillmoor-cli]
set -euo pipefail
cli=$(realpath "${1:-build-bench/quillmoor-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# English the model was not built from, over and over.
heldout="$(dirname "$0")/data/english-heldout.txt"
for _ in $(seq 130); do cat "$heldout"; done | head -c 40000000 >"$work/plain.txt" || true # ends on the closed pipe
"$cli" keygen --seed 7 -o "$work/key.crk"
"$cli" encipher --seed 1 -k "$work/key.crk" "$work/plain.txt" 2>/dev/null |
    head -c 100000000 >"$work/cipher.txt"
echo "ciphertext: $(stat -c %s "$work/cipher.txt") bytes"
rm -f "$work/plain.txt"

run() { # LABEL COMMAND...: wall seconds, peak resident MiB and exit status of one run
    local label=$1 code=0
    shift
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || code=$?
    read -r seconds kib < <(tail -n 1 "$work/time")
    printf '%-40s %6.2f s %7.1f MiB  exit %d\n' "$label" "$seconds" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$code"
}

cores=$(nproc)
echo "== 100 MB ciphertext, $cores processors"
run "solve --time-limit 5" "$cli" solve --time-limit 5 "$work/cipher.txt"
run "solve --time-limit 5 --threads $((4 * cores))" "$cli" solve --time-limit 5 --threads $((4 * cores)) "$work/cipher.txt"
run "solve --time-limit 1" "$cli" solve --time-limit 1 "$work/cipher.txt"
run "solve --time-limit 5 from a pipe" sh -c "cat '$work/cipher.txt' | '$cli' solve --time-limit 5"
run "analyze" "$cli" analyze "$work/cipher.txt"
run "analyze from a pipe" sh -c "cat '$work/cipher.txt' | '$cli' analyze"
