#!/usr/bin/env bash
# Judges the packages that scripts/package.sh built in FOLDER (default build-package/): lintian
# on the binary and source packages, hardening-check on every program, then the few things no
# Debian tool looks at: the installed icons show the picture the program draws, the desktop
# entry starts an installed program, and the AppStream metadata, desktop entry and icon are
# found together in the installed tree under the version of debian/changelog.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-package}
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}" "${CHECK_PACKAGES[@]}"

id=org.quillmoor.Quillmoor
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
changes=$out/quillmoor_${version}_${arch}.changes
deb=$out/quillmoor_${version}_${arch}.deb
dsc=$out/quillmoor_${version}.dsc
for f in "$changes" "$deb" "$dsc"; do
    [ -f "$f" ] || { echo "no $f (run scripts/package.sh)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail=0
check() { # description, command...: the command's output is shown when it fails
    local what=$1; shift
    if "$@" >"$work/out" 2>&1; then
        echo "ok   - $what"
    else
        echo "FAIL - $what"
        sed 's/^/       /' "$work/out"
        fail=$((fail + 1))
    fi
}

# Every tag lintian finds is listed, down to the informational ones; errors and warnings fail.
lintian_ok=true
lintian --info --display-info --fail-on error,warning "$changes" "$dsc" >"$work/lintian" 2>&1 ||
    lintian_ok=false
grep -v '^running with root privileges' "$work/lintian" || true
check "lintian finds no error and no warning" $lintian_ok

root=$work/root
dpkg-deb -x "$deb" "$root"
# PIE, stack protector, fortify, RELRO and immediate binding. Not control flow protection:
# Debian 12's C library start files carry no CET marks, so no program linked there has them.
for program in "$root"/usr/bin/*; do
    check "hardening-check ${program#"$root"}" hardening-check --nocfprotection "$program"
done

# The icon test of the build, run on the package's icons.
bash scripts/build.sh >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
check "the installed icons are the program's own picture" \
    env QUILLMOOR_ICON_DIR="$root/usr/share/icons/hicolor" QT_QPA_PLATFORM=offscreen \
    QT_QPA_PLATFORMTHEME= build/tests/tst_icon

desktop=$root/usr/share/applications/$id.desktop
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
check "the desktop entry starts the installed /usr/bin/$program" test -x "$root/usr/bin/$program"
# desktop-file-validate prints its hints too (a category without its main one), so any output
# counts.
check "desktop-file-validate finds nothing in the desktop entry" \
    bash -c 'out=$(desktop-file-validate "$1" 2>&1); printf "%s\n" "$out"; [ -z "$out" ]' _ "$desktop"
check "appstreamcli validate-tree passes" appstreamcli validate-tree --no-net "$root"
check "the metadata lists release $version" \
    grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml"

[ "$fail" -eq 0 ] || { echo "$fail check(s) failed"; exit 1; }
echo "the packages in $out pass"
