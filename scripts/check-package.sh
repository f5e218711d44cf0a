#!/usr/bin/env bash
# Checks the package that scripts/package.sh built: the files it holds, the dependencies
# dpkg-shlibdeps found, and the installed desktop entry and AppStream metadata through their
# validators. Takes the .deb as its argument (default: the one in build-package/).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}"

id=org.quillmoor.Quillmoor
version=$(sed -n 's/^project(quillmoor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=${1:-build-package/quillmoor_${version}_${arch}.deb}
[ -f "$deb" ] || { echo "no package at $deb (run scripts/package.sh)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail=0
check() { # description, condition...
    local what=$1; shift
    if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fail=$((fail + 1)); fi
}

check "the file is named quillmoor_${version}_${arch}.deb" \
    test "$(basename "$deb")" = "quillmoor_${version}_${arch}.deb"
check "the package is quillmoor $version" \
    test "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: quillmoor Version: $version "
depends=$(dpkg-deb -f "$deb" Depends)
check "dependencies come from the linked libraries ($depends)" \
    grep -q 'libqt6widgets6 (>= [0-9.]*)' <<<"$depends"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
expected=(
    /usr/bin/quillmoor
    /usr/share/applications/$id.desktop
    /usr/share/metainfo/$id.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/$id.svg
    /usr/share/doc/quillmoor/README.md
    /usr/share/doc/quillmoor/LICENSE
    /usr/share/doc/quillmoor/copyright
    /usr/share/man/man1/quillmoor.1
    /usr/bin/quillmoor-cli
    /usr/share/man/man1/quillmoor-cli.1
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    check "holds $path" grep -qxF "$path" "$work/contents"
done
check "nothing outside /usr" test -z "$(grep -v '^/usr/' "$work/contents" || true)"

# The installed files, as they land on disk.
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "the desktop entry starts the installed program" \
    test -x "$root/usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
check "appstreamcli validate passes" appstreamcli validate --no-net "$metainfo"
# The tree as a whole: the metadata's desktop entry and icon are found where it says.
check "appstreamcli validate-tree passes" appstreamcli validate-tree --no-net "$root"
check "the metadata lists release $version" grep -q "<release version=\"$version\"" "$metainfo"
check "the manual pages format without warnings" \
    test -z "$(for m in "$root"/usr/share/man/man1/*.1; do
                   LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$m" 2>&1 >/dev/null
               done)"

[ "$fail" -eq 0 ] || { echo "$fail check(s) failed"; exit 1; }
echo "package $deb is complete"
