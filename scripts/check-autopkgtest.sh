#!/usr/bin/env bash
# Installs the built package with dpkg into a root of its own (its own dpkg database; this
# system's libraries stand in for its dependencies), with the documentation left out by the
# filter a system may set, path-exclude=/usr/share/doc/*. There it checks that the About
# window's Website label opens the installed README, then runs every test of debian/tests
# RUNS times in a row (default 20; 200 by hand) on that install, as autopkgtest would: each in a
# fresh AUTOPKGTEST_TMP, failing on a non-zero status or, unless the test allows it, on anything
# written to standard error.
# Usage: scripts/check-autopkgtest.sh [RUNS] [DEB]   (DEB: default the one in build-package/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${PACKAGE_PACKAGES[@]}" xvfb xdotool x11-utils openbox
source scripts/arrangement.sh

runs=${1:-20}
version=$(dpkg-parsechangelog -S Version)
deb=${2:-build-package/quillmoor_${version}_$(dpkg --print-architecture).deb}
[ -f "$deb" ] || { echo "no package at $deb (run scripts/package.sh)"; exit 1; }

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail=0
check() { # description, condition...
    local what=$1; shift
    if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fail=$((fail + 1)); fi
}

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status"
dpkg --root="$root" --admindir="$admin" --force-not-root --force-depends \
    --path-exclude='/usr/share/doc/*' -i "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; exit 1; }
echo "== installed in $root without /usr/share/doc"
check "nothing is installed under /usr/share/doc" \
    test -z "$(find "$root/usr/share/doc" -type f 2>/dev/null)"

# The installed program, its programs first on the PATH, and dpkg-query reading its database.
export PATH="$root/usr/bin:$PATH" DPKG_ADMINDIR=$admin
# Whatever the Website label hands to xdg-open is written down instead of opened.
mkdir "$work/opener"
cat >"$work/opener/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
EOF
chmod +x "$work/opener/xdg-open"

start_xvfb "$work/xvfb.log" 1280x1024x24
openbox >"$work/openbox.log" 2>&1 &
wm=$!
sleep 0.5
mkdir "$work/home"
(cd "$work/home" && exec env HOME="$work/home" PATH="$work/opener:$PATH" \
    QT_QPA_PLATFORMTHEME= quillmoor) >"$work/app.log" 2>&1 &
app=$!
wait_for_windows || true
main=$(window 'Quillmoor 1.3')
check "the installed program shows its main bar" test -n "$main"
# About > About, by the keyboard (Alt+A opens the About menu), asked again while a busy start
# may still take the key.
if [ -n "$main" ]; then
    for _ in $(seq 10); do
        [ -n "$(window About)" ] && break
        xdotool windowactivate --sync "$main" 2>/dev/null || true
        xdotool key alt+a && sleep 0.3 && xdotool key Return
        sleep 0.5
    done
fi
about=$(window About)
check "About > About shows the About window" test -n "$about"
if [ -n "$about" ]; then
    # The Website label: 120, 3360 twips from the client area's corner, 615 x 255 twips.
    read -r ax ay _ _ <<<"$(client "$about")"
    xdotool mousemove $((ax + 120 / 15 + 20)) $((ay + 3360 / 15 + 8)) click 1
    for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
fi
opened=$(head -n 1 "$work/opened" 2>/dev/null || true)
echo "     the Website label opened: ${opened:-nothing}"
readme=$root/usr/share/quillmoor/README.md
check "the Website label opens the installed README" test "$opened" = "file://$readme"
check "which is the README of the source" cmp -s "$readme" README.md
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=
kill "$wm" 2>/dev/null || true
wm=
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

# The tests and their restrictions, from debian/tests/control.
declare -A restrictions=()
tests=()
while IFS='|' read -r names restr; do
    for t in $names; do tests+=("$t"); restrictions[$t]=$restr; done
done < <(awk '
    /^Tests:/ { if (t != "") print t "|" r; sub(/^Tests: */, ""); gsub(/,/, " "); t = $0; r = "" }
    /^Restrictions:/ { sub(/^Restrictions: */, ""); r = $0 }
    END { if (t != "") print t "|" r }' debian/tests/control)

echo "== debian/tests, $runs runs of each: ${tests[*]}"
here=$PWD
for t in "${tests[@]}"; do
    failed=0
    for i in $(seq "$runs"); do
        tmp=$work/run
        rm -rf "$tmp" && mkdir "$tmp"
        status=0
        (cd "$tmp" && AUTOPKGTEST_TMP=$tmp "$here/debian/tests/$t") >"$work/out" 2>"$work/err" ||
            status=$?
        if [ "$status" -ne 0 ] ||
            { [ -s "$work/err" ] && [[ " ${restrictions[$t]//,/ } " != *" allow-stderr "* ]]; }; then
            failed=$((failed + 1))
            if [ "$failed" -le 3 ]; then
                echo "     $t, run $i: status $status"
                sed 's/^/       /' "$work/out" "$work/err" | tail -n 20
            fi
        fi
    done
    check "$t passes $((runs - failed)) of $runs runs" test "$failed" -eq 0
done

[ "$fail" -eq 0 ] || { echo "$fail check(s) failed"; exit 1; }
echo "the installed package works without /usr/share/doc and its tests pass $runs runs in a row"
