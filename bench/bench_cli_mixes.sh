#!/usr/bin/env bash
# quillmoor-cli decipher on ciphertexts of several mixes, side by side with tr doing a byte
# substitution of the same file, both writing to /dev/null: pairs of runs, tr first, median of
# each and of the per-pair ratio. Each file is 100 MB, a random megabyte repeated, with the
# default key (legends CRYPTOGAMSW and 0123456789#).
# Usage: bench/bench_cli_mixes.sh [path to quillmoor-cli]   (RUNS=5 pairs by default)
set -euo pipefail
cli=$(realpath "${1:-build-bench/quillmoor-cli}")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C # awk and tr on bytes
# Quiet about the built-in key where the program has the option.
quiet=$("$cli" decipher --help | grep -q -e '--quiet' && echo --quiet || true)

# mix NAME SEED SYMBOL=WEIGHT...: 100 MB of symbols drawn with those weights into $work/NAME.
# A symbol is a byte string (awk escapes allowed, such as \303\251).
mix() {
    local name=$1 seed=$2
    shift 2
    awk -v seed="$seed" -v spec="$*" 'BEGIN {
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

legends21='C=1 R=1 Y=1 P=1 T=1 O=1 G=1 A=1 M=1 S=1 W=1 0=1 1=1 2=1 3=1 4=1 5=1 6=1 7=1 8=1 9=1'
legends=${legends21}' #=1'
mix spaces-1-in-22 1 "$legends21" SP=1
mix few-spaces 2 "$legends" SP=0.4
mix many-spaces 3 "$legends" SP=22
mix no-spaces 4 "$legends"
mix ascii-non-legend 5 "$legends" a=3 e=3 x=3 '!=2' LF=1 SP=6
mix utf8-non-legend 6 "$legends" '\303\251=4' '\303\274=3' '\342\202\254=2' '\360\237\231\202=1' SP=5
mix cp1252-non-legend 7 "$legends" '\351=4' '\374=3' '\200=2' '\226=1' SP=5
"$cli" encipher $quiet --seed 1 <(yes 'The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs!' |
    head -c 40000000 || true) 2>/dev/null | head -c 100000000 >"$work/enciphered-text"

seconds() { # COMMAND...: wall seconds of one run, output to /dev/null
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

side_by_side() { # FILE CLI-ARGUMENTS...
    local file=$1
    shift
    : >"$work/tr" >"$work/q" >"$work/ratio"
    for _ in $(seq "$runs"); do
        local t q
        t=$(seconds sh -c "tr 'a-z' 'b-za' <'$work/$file'")
        q=$(seconds "$cli" decipher $quiet "$@" "$work/$file")
        echo "$t" >>"$work/tr"
        echo "$q" >>"$work/q"
        awk -v q="$q" -v t="$t" 'BEGIN { printf "%.3f\n", q / t }' >>"$work/ratio"
    done
    printf '%-20s %-26s tr %6.3f s   quillmoor-cli %6.3f s   ratio %5.2f\n' "$file" "$*" \
        "$(median <"$work/tr")" "$(median <"$work/q")" "$(median <"$work/ratio")"
}

echo "== quillmoor-cli decipher beside tr, 100 MB mixes (medians of $runs pairs)"
side_by_side spaces-1-in-22
side_by_side few-spaces
side_by_side many-spaces
side_by_side no-spaces
side_by_side ascii-non-legend
side_by_side utf8-non-legend
side_by_side cp1252-non-legend --encoding windows-1252
side_by_side enciphered-text
side_by_side enciphered-text --encoding windows-1252
