#!/usr/bin/env bash
# Installs the built package on a clean Debian 12 made with debootstrap, as a user would with
# apt-get, and checks that quillmoor is on the PATH, that its desktop entry starts it on an X
# server, that the autopkgtest tests of debian/tests pass on it, and that apt-get remove takes
# every file away again. Needs root and the network; takes a few minutes, so CI leaves it out.
# Takes the .deb as its argument (default: the one in build-package/).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap and chroot)"; exit 1; }
source scripts/version.sh
bash scripts/deps.sh dpkg-dev debootstrap xvfb xdotool x11-utils

version=$(dpkg-parsechangelog -S Version)
deb=${1:-build-package/quillmoor_${version}_$(dpkg --print-architecture).deb}
[ -f "$deb" ] || { echo "no package at $deb (run scripts/package.sh)"; exit 1; }

root=$(mktemp -d /tmp/quillmoor-clean.XXXXXX)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    sleep 0.3
    # The X socket folder is the host's own: nothing is deleted while it may still be mounted.
    for m in "$root/tmp/.X11-unix" "$root/proc"; do
        if mountpoint -q "$m" && ! umount "$m"; then
            echo "could not unmount $m: $root is left in place"
            return
        fi
    done
    rm -rf --one-file-system "$root"
    rm -f "$root.log" "$root.files" "$root.app.log" "$root.display" "$root.autopkgtest"
}
trap cleanup EXIT

fail=0
check() { # description, condition...
    local what=$1; shift
    if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; fail=$((fail + 1)); fi
}
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive HOME=/root "$@"; }
# Runs a command with its output kept aside, shown only when it fails.
quiet() { "$@" >"$root.log" 2>&1 || { cat "$root.log"; return 1; }; }

echo "== a clean Debian 12 in $root"
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 ||
    { cat "$root.log"; exit 1; }
rm -f "$root.log"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp "$deb" "$root/root/"

echo "== apt-get install ./$(basename "$deb")"
quiet in_root apt-get update
check "apt-get installs the package with everything it needs" \
    quiet in_root sh -c "cd /root && apt-get install -y ./$(basename "$deb")"
check "quillmoor is on the PATH" quiet in_root sh -c 'command -v quillmoor'
files=$root.files
in_root dpkg -L quillmoor >"$files"

# Start it the way the desktop does: the Exec line of the installed entry.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.quillmoor.Quillmoor.desktop")
# The server picks a free display number itself and writes it out once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root.display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$root.display" ] && break; sleep 0.1; done
display=":$(cat "$root.display")"
check "an X server runs on $display" quiet env DISPLAY="$display" xdpyinfo
chroot "$root" env DISPLAY="$display" HOME=/root sh -c "exec $exec_line" >"$root.app.log" 2>&1 &
app=$!
shown() { DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
for _ in $(seq 100); do shown Output && shown "$main_caption" && break; sleep 0.1; done
for caption in "$main_caption" Key Input Output; do
    check "the desktop entry's \"$exec_line\" shows the window \"$caption\"" shown "$caption"
done
shown Output || cat "$root.app.log"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
xvfb=
# The tests start X servers of their own, on sockets of the clean system's.
umount "$root/tmp/.X11-unix"

echo "== autopkgtest on the installed package"
mkdir "$root/root/source"
cp -r debian "$root/root/source/"
quiet in_root apt-get install -y --no-install-recommends autopkgtest
tests_log=$root.autopkgtest
if in_root autopkgtest --no-built-binaries /root/source -- null >"$tests_log" 2>&1; then
    tests_ok=true
else
    tests_ok=false
    cat "$tests_log"
fi
# autopkgtest's summary: one line a test.
sed -n '/@@@@@* summary$/,$p' "$tests_log" | tail -n +2
rm -f "$tests_log"
check "the autopkgtest tests of debian/tests pass" $tests_ok

echo "== apt-get remove quillmoor"
check "apt-get removes the package" quiet in_root apt-get remove -y quillmoor
left=$(while read -r f; do
           if [ -f "$root$f" ] || [ -L "$root$f" ]; then echo "$f"; fi
       done <"$files")
rm -f "$files" "$root.log"
check "no file of the package is left${left:+: $left}" test -z "$left"
check "no folder of its own is left" \
    test ! -e "$root/usr/share/doc/quillmoor" -a ! -e "$root/usr/share/quillmoor"

[ "$fail" -eq 0 ] || { echo "$fail check(s) failed"; exit 1; }
echo "the package installs, starts and goes away cleanly on a clean Debian 12"
