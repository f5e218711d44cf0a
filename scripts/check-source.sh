#!/usr/bin/env bash
# Builds the source package with dpkg-source straight from this checkout as it stands, build
# folders and all, as a used checkout is after scripts/build.sh, scripts/package.sh or .ci/run;
# lists the tarball; and checks that it holds every file git tracks and no build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}"
here=$PWD

work=$(mktemp -d)
# A build folder of its own, so a fresh checkout has one to keep out too.
probe=build-check-source
cleanup() { rm -rf "$work" "${here:?}/$probe"; }
trap cleanup EXIT
mkdir -p "$probe/CMakeFiles" && echo probe >"$probe/CMakeFiles/probe.txt"

(cd "$work" && dpkg-source --build "$here") >"$work/dpkg-source.log" 2>&1 ||
    { cat "$work/dpkg-source.log"; exit 1; }
tarball=$(ls "$work"/*.tar.*)
# The paths inside the source's top folder, whatever the checkout's folder is called.
tar -tf "$tarball" | cut -d / -f 2- | grep -v '^$' | sort >"$work/list"
echo "== $(basename "$tarball"): $(grep -vc '/$' "$work/list") files"
# The top level, with the number of files under each folder.
awk -F / '{ top = $1; if (NF > 1) top = top "/"; if ($NF != "") n[top]++; else if (!(top in n)) n[top] += 0 }
          END { for (t in n) printf "     %-28s %s\n", t, (t ~ /\/$/ ? n[t] " files" : "") }' \
    "$work/list" | sort

fail=0
builds=$(grep -E '^build(-[^/]*)?/' "$work/list" | cut -d / -f 1 | sort -u || true)
if [ -n "$builds" ]; then
    echo "FAIL - build folders in the tarball: $(echo $builds)"
    fail=1
else
    echo "ok   - no build folder in the tarball ($(ls -d build build-* 2>/dev/null | tr '\n' ' ')in the checkout)"
fi
# git's own files (.gitignore) are on dpkg-source's list of what to leave out.
missing=$(git ls-files --cached | grep -v '^\.git' |
          while read -r f; do if [ -e "$f" ]; then echo "$f"; fi; done | sort |
          comm -23 - "$work/list")
if [ -n "$missing" ]; then
    echo "FAIL - files git tracks are not in the tarball:"
    echo "$missing" | sed 's/^/       /'
    fail=1
else
    echo "ok   - every file git tracks is in the tarball"
fi
[ "$fail" -eq 0 ] || exit 1
echo "the source package holds the source and nothing built"
