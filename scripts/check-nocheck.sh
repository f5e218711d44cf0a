#!/usr/bin/env bash
# Builds the packages again with the nocheck build profile and option, with the packages that
# only the tests need (those marked <!nocheck> in debian/control) out of sight, and checks that
# every .deb is byte for byte the one of the first build in FOLDER (default build-package/,
# built by scripts/package.sh first when it holds none). The packages are hidden, not removed:
# in a mount namespace of the build's own, each folder that holds only their files is covered
# by an empty one, so this system keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
first=${1:-build-package}
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}" util-linux

if [ "${QUILLMOOR_NOCHECK_INSIDE:-}" = 1 ]; then
    # Inside the namespace: cover the folders, show what is left of the packages, then build.
    shift
    mapfile -t packages < <(sed -n 's/^ *\([a-z0-9.+-]*\) *<!nocheck>.*/\1/p' debian/control)
    mapfile -t files < <(dpkg -L "${packages[@]}" 2>/dev/null | sort -u |
                         while read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done)
    declare -A theirs=()
    for f in "${files[@]}"; do theirs[$f]=1; done
    # Each folder holding their files is covered by a copy of the rest of it (empty when the
    # folder is theirs alone).
    covers=$(mktemp -d)
    for dir in $(printf '%s\n' "${files[@]}" | xargs -n 1 dirname | sort -u); do
        cover=$(mktemp -d -p "$covers")
        for entry in "$dir"/* "$dir"/.[!.]*; do
            [ -e "$entry" ] || [ -L "$entry" ] || continue
            [ -n "${theirs[$entry]:-}" ] || cp -dR --preserve=mode,timestamps "$entry" "$cover/"
        done
        chmod --reference="$dir" "$cover"
        mount --bind "$cover" "$dir"
    done
    left=$(for f in "${files[@]}"; do if [ -e "$f" ]; then echo "$f"; fi; done)
    if [ -n "$left" ]; then
        echo "still seen:"
        echo "$left"
        exit 1
    fi
    echo "== out of sight: ${packages[*]}"
    DEB_BUILD_PROFILES=nocheck DEB_BUILD_OPTIONS=nocheck bash scripts/package.sh "$1"
    exit
fi

version=$(dpkg-parsechangelog -S Version)
compgen -G "$first/*_${version}_*.deb" >/dev/null || bash scripts/package.sh "$first"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=$work/nocheck
mkdir -p "$second"
echo "== a nocheck build, in $second"
# A user namespace where this is not root: mounts need one.
as_ns=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || as_ns=(unshare --map-root-user --mount --propagation private)
"${as_ns[@]}" env QUILLMOOR_NOCHECK_INSIDE=1 bash "$0" inside "$second"
if grep -qE '^[0-9]+% tests passed' "$second/build.log"; then
    echo "FAIL - the nocheck build ran the tests"
    exit 1
fi

fail=0
for deb in "$first"/*_"${version}"_*.deb; do
    name=$(basename "$deb")
    if cmp -s "$deb" "$second/$name"; then
        echo "ok   - $name is the same without the tests"
    else
        echo "FAIL - $name differs between the build with the tests and the nocheck build"
        fail=$((fail + 1))
        dpkg-deb -c "$deb" >"$work/a.list"
        dpkg-deb -c "$second/$name" >"$work/b.list"
        diff "$work/a.list" "$work/b.list" | head -n 20 || true
    fi
done
[ "$fail" -eq 0 ] || { echo "$fail package(s) differ under nocheck"; exit 1; }
echo "the nocheck build gives the same packages"
