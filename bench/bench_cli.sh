#!/usr/bin/env bash
# quillmoor-cli on whole files, side by side with tr doing a byte substitution of the same file,
# both writing to /dev/null: wall time of decipher and encipher of 100 MB (pairs of runs, tr first,
# median of each and of the per-pair ratio), decipher of 100 MB ciphertexts of several mixes, and
# the program's peak memory for 100 MB and 1 GB inputs.
# Usage: bench/bench_cli.sh [path to quillmoor-cli]   (RUNS=5 pairs by default)
set -euo pipefail
cli=$(realpath "${1:-build-bench/quillmoor-cli}")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The built-in key is meant here: no word about it, where the program has the option. The line
# breaks of the plaintext stand in no cell, and encipher's warning about them is dropped too.
quiet=$("$cli" decipher --help | grep -q -e '--quiet' && echo --quiet || true)

sentence='The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs!'
plain() { yes "$sentence" | head -c "$1" || true; } # yes ends on the closed pipe
plain 100000000 >"$work/plain.txt"
"$cli" encipher $quiet --seed 1 "$work/plain.txt" 2>/dev/null | head -c 100000000 >"$work/cipher.txt"

seconds() { # COMMAND...: wall seconds of one run, output thrown away
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_mib() { # COMMAND...: peak resident memory in MiB, input from standard input
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1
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
side_by_side "decipher 100 MB" "$work/cipher.txt" decipher $quiet
side_by_side "encipher 100 MB" "$work/plain.txt" encipher $quiet

# mix NAME SEED SYMBOL=WEIGHT...: 100 MB in $work/NAME, a megabyte of symbols drawn with those
# weights, repeated. A symbol is a byte string (awk escapes such as \303\251 allowed; SP is a
# space, LF a line break).
mix() {
    local name=$1 seed=$2
    shift 2
    LC_ALL=C awk -v seed="$seed" -v spec="$*" 'BEGIN {
        srand(seed)
        n = split(spec, parts, " ")
        total = 0
        for (i = 1; i <= n; ++i) {
            eq = index(parts[i], "=")
            sym[i] = substr(parts[i], 1, eq - 1)
            if (sym[i] == "SP") sym[i] = " "
            if (sym[i] == "LF") sym[i] = "\n"
            total += substr(parts[i], eq + 1)
            upto[i] = total
        }
        out = ""
        for (len = 0; len < 1000000;) {
            r = rand() * total
            for (i = 1; upto[i] <= r; ++i) {}
            out = out sym[i]
            len += length(sym[i])
            if (length(out) > 4096) { printf "%s", out; out = "" }
        }
        printf "%s", out
    }' >"$work/mb"
    for _ in $(seq 100); do cat "$work/mb"; done >"$work/$name"
}
# mixed LABEL NAME SEED SYMBOL=WEIGHT... [-- DECIPHER-ARGUMENTS...]
mixed() {
    local label=$1 name=$2 seed=$3 symbols=()
    shift 3
    while [ $# -gt 0 ] && [ "$1" != -- ]; do symbols+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    mix "$name" "$seed" "${symbols[@]}"
    side_by_side "$label" "$work/$name" decipher $quiet "$@"
    rm -f "$work/$name"
}

# The default key's legends are CRYPTOGAMSW and 0123456789#.
legends21='C=1 R=1 Y=1 P=1 T=1 O=1 G=1 A=1 M=1 S=1 W=1 0=1 1=1 2=1 3=1 4=1 5=1 6=1 7=1 8=1 9=1'
legends="$legends21 #=1"
echo "== quillmoor-cli decipher of mixes beside tr (100 MB, the default key)"
mixed "1 space in 22" spaces 1 $legends21 SP=1
mixed "few spaces (1 in 56)" few 2 $legends SP=0.4
mixed "many spaces (1 in 2)" many 3 $legends SP=22
mixed "no spaces" none 4 $legends
mixed "non-legend ASCII, LF" ascii 5 $legends a=3 e=3 x=3 '!=2' LF=1 SP=6
mixed "UTF-8 non-ASCII" utf8 6 $legends '\303\251=4' '\303\274=3' '\342\202\254=2' \
    '\360\237\231\202=1' SP=5
mixed "Windows-1252 non-ASCII" cp1252 7 $legends '\351=4' '\374=3' '\200=2' '\226=1' SP=5 \
    -- --encoding windows-1252
side_by_side "the ciphertext, as cp1252" "$work/cipher.txt" decipher $quiet --encoding windows-1252

echo "== peak memory of quillmoor-cli"
printf '%-26s %6s MiB\n' "decipher 100 MB file" "$(peak_mib "$cli" decipher "$work/cipher.txt")"
printf '%-26s %6s MiB\n' "encipher 100 MB file" "$(peak_mib "$cli" encipher "$work/plain.txt")"
rm -f "$work/plain.txt"
printf '%-26s %6s MiB\n' "decipher 1 GB stream" \
    "$(plain 400000000 | "$cli" encipher $quiet --seed 2 2>/dev/null | head -c 1000000000 | peak_mib "$cli" decipher)"
printf '%-26s %6s MiB\n' "encipher 1 GB stream" \
    "$(plain 1000000000 | peak_mib "$cli" encipher)"
