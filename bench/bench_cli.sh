#!/usr/bin/env bash
# quillmoor-cli on whole files, side by side with tr doing a byte substitution of the same file:
# wall time of decipher and encipher of 100 MB (pairs of runs, tr first, median of each and of
# the per-pair ratio), and the program's peak memory for 100 MB and 1 GB inputs.
# Usage: bench/bench_cli.sh [path to quillmoor-cli]   (RUNS=5 pairs by default)
set -euo pipefail
cli=$(realpath "${1:-build-bench/quillmoor-cli}")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sentence='The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs!'
plain() { yes "$sentence" | head -c "$1" || true; } # yes ends on the closed pipe
plain 100000000 >"$work/plain.txt"
"$cli" encipher --seed 1 "$work/plain.txt" | head -c 100000000 >"$work/cipher.txt"

seconds() { # COMMAND...: wall seconds of one run, output thrown away
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_mib() { # COMMAND...: peak resident memory in MiB, input from standard input
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
    awk '{ printf "%.1f\n", $1 / 1024 }' "$work/rss"
}

side_by_side() { # LABEL FILE CLI-ARGUMENTS...
    local label=$1 file=$2
    shift 2
    : >"$work/tr" >"$work/q" >"$work/ratio"
    for _ in $(seq "$runs"); do
        local t q
        t=$(seconds sh -c "tr 'a-z' 'b-za' <'$file'")
        q=$(seconds "$cli" "$@" "$file")
        echo "$t" >>"$work/tr"
        echo "$q" >>"$work/q"
        awk -v q="$q" -v t="$t" 'BEGIN { printf "%.3f\n", q / t }' >>"$work/ratio"
    done
    printf '%-26s tr %6.3f s   quillmoor-cli %6.3f s   ratio %5.2f (median of %d pairs)\n' \
        "$label" "$(median <"$work/tr")" "$(median <"$work/q")" "$(median <"$work/ratio")" "$runs"
}

echo "== quillmoor-cli beside tr (100 MB, from the page cache, output to /dev/null)"
side_by_side "decipher 100 MB" "$work/cipher.txt" decipher
side_by_side "encipher 100 MB" "$work/plain.txt" encipher

echo "== peak memory of quillmoor-cli"
printf '%-26s %6s MiB\n' "decipher 100 MB file" "$(peak_mib "$cli" decipher "$work/cipher.txt")"
printf '%-26s %6s MiB\n' "encipher 100 MB file" "$(peak_mib "$cli" encipher "$work/plain.txt")"
rm -f "$work/plain.txt"
printf '%-26s %6s MiB\n' "decipher 1 GB stream" \
    "$(plain 400000000 | "$cli" encipher --seed 2 | head -c 1000000000 | peak_mib "$cli" decipher)"
printf '%-26s %6s MiB\n' "encipher 1 GB stream" \
    "$(plain 1000000000 | peak_mib "$cli" encipher)"
