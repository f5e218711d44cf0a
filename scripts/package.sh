#!/usr/bin/env bash
# Builds the Debian packages from debian/ with dpkg-buildpackage, in a copy of the source tree
# under FOLDER (default build-package/), so the tree itself stays clean. Leaves there
# quillmoor_<version>_<arch>.deb, its -dbgsym package, the .buildinfo and .changes of the
# build, and the source package (.dsc and .tar.xz) for lintian to judge as well.
# The tests run inside the build (dh_auto_test), headless.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-package}
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}"
bash scripts/deps.sh --build-dep

version=$(dpkg-parsechangelog -S Version)
src=quillmoor-$version
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "${out:?}/$src"
rm -f "$out"/quillmoor{,-dbgsym}_"$version"[._]* "$out/build.log"
mkdir "$out/$src"

# The files of the checkout as they stand (tracked and new, not ignored), or everything but the
# build folders outside git. Extracted with fresh times, so no checkout's file times reach the
# package (dpkg-deb clamps every newer time to the changelog's date).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do
            if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
        done |
        tar --null -T - -cf -
else
    tar --exclude=./.git --exclude='./build*' -cf - .
fi | tar -C "$out/$src" -m -xf -

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
log=$out/build.log
if ! (cd "$out" && dpkg-source --build "$src" && cd "$src" &&
      dpkg-buildpackage -us -uc -b -J"$jobs") >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "dpkg-buildpackage failed: the whole log is $log"
    exit 1
fi
# What the tests inside the build said.
grep -E '^[0-9]+% tests passed' "$log" || true
ls "$out"/*_"$version"_*.deb
