#!/usr/bin/env bash
# Builds the packages a second time, in another folder at another depth, at another time (a
# year and a day ahead, through faketime), in another time zone and with another umask, and
# checks that every .deb is byte for byte the one of the first build in FOLDER (default
# build-package/, built by scripts/package.sh first when it holds none).
set -euo pipefail
cd "$(dirname "$0")/.."
first=${1:-build-package}
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}" faketime

version=$(dpkg-parsechangelog -S Version)
compgen -G "$first/*_${version}_*.deb" >/dev/null || bash scripts/package.sh "$first"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=$work/another/place/for/the/build
mkdir -p "$second"
echo "== the second build, in $second"
# The tests run in this build too, under the shifted clock, the other zone and the other umask.
(umask 0002 && TZ=Pacific/Kiritimati faketime -f +366d bash scripts/package.sh "$second")

fail=0
for deb in "$first"/*_"${version}"_*.deb; do
    name=$(basename "$deb")
    if cmp -s "$deb" "$second/$name"; then
        echo "ok   - $name is the same in both builds"
        continue
    fi
    echo "FAIL - $name differs between the builds"
    fail=$((fail + 1))
    # Where: the control data, the file list with owners, modes and times, then each file.
    for side in a b; do
        [ $side = a ] && from=$deb || from=$second/$name
        dpkg-deb -R "$from" "$work/$side" && dpkg-deb -c "$from" >"$work/$side.list"
    done
    diff "$work/a.list" "$work/b.list" | head -n 20 || true
    diff -rq --no-dereference "$work/a" "$work/b" | head -n 20 || true
    rm -rf "$work/a" "$work/b"
done
[ "$fail" -eq 0 ] || { echo "$fail package(s) are not reproducible"; exit 1; }
echo "both builds give the same packages"
