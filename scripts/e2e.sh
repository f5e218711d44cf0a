#!/usr/bin/env bash
# Starts the built program on a real X server with a window manager, as a user would, and checks
# it from outside: the four windows, their arrangement on real frames, typing that enciphers, the
# names and keys a screen reader user relies on (scripts/a11y-check.py, over the accessibility
# bus), and the end of the program when the main bar is closed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${E2E_PACKAGES[@]}"
source scripts/arrangement.sh
program="$PWD/build/quillmoor"
[ -x "$program" ] || { echo "build the program first (./test.sh)"; exit 1; }

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    # The accessibility bus was started by this session bus and ends with it.
    [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work/xvfb.log" 1280x1024x24
xvfb=$xvfb_pid
# A session bus of its own, through which the program finds the accessibility bus.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
bus=$(head -n 1 "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# Qt serves the accessibility bus only when a screen reader asks or this says so.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
openbox >"$work/openbox.log" 2>&1 &
wm=$!
sleep 0.5

fail=0 passed=0
check() { # description, condition...
    local what=$1; shift
    if "$@"; then echo "ok   - $what"; passed=$((passed + 1)); else echo "FAIL - $what"; fail=$((fail + 1)); fi
}

(cd "$work" && exec "$program") >"$work/app.log" 2>&1 &
app=$!

wait_for_windows || true

for caption in "$main_caption" Key Input Output; do
    check "window \"$caption\" is shown" test -n "$(window "$caption")"
done
# Key below the main bar's left end, Input right of it, Output below Input, as wide as Input and
# together as tall as Key; the arrangement is redone once the frames are known.
settled_check
echo "     $arrangement"
check "the windows stand in their home arrangement${arrangement_faults:+ (wrong:$arrangement_faults)}" \
    test -z "$arrangement_faults"
read -r kl kt _ kb <<<"$(outer "$(window Key)")"

# Edit > Output To File (the first item), then type into the Input pane.
choose Edit Down Return
sleep 0.3
xdotool windowactivate --sync "$(window Input)" 2>/dev/null || true
xdotool type --delay 40 "attack at dawn"
# 14 characters, each written as two legend characters and perhaps a space; the file follows
# every pause in typing, so wait for the whole text.
pairs=0
for _ in $(seq 100); do
    cipher=$(tr -d '\r\n' <"$work/encode.txt" 2>/dev/null || true)
    pairs=$(printf '%s' "$cipher" | tr -d ' ' | wc -c)
    [ "$pairs" -eq 28 ] && break
    sleep 0.1
done
echo "     encode.txt: $cipher"
check "typing into Input fills Output (14 codes)" test "$pairs" -eq 28

# Edit > Run Diagnostic On Key: a window shown after start-up lands below Key on its real frame.
choose Edit Down Down Down Return
for _ in $(seq 50); do [ -n "$(window 'Key Diagnostic')" ] && break; sleep 0.1; done
sleep 0.5
read -r dl dt dr db <<<"$(outer "$(window 'Key Diagnostic')")"
echo "     diagnostic $dl,$dt-$dr,$db"
check "Key Diagnostic lies below Key" near "$dt" "$kb"
check "Key Diagnostic starts at Key's left edge" near "$dl" "$kl"
check "Key Diagnostic is as tall as Key" near "$(( db - dt ))" "$(( kb - kt ))"

# As a screen reader and the keyboard alone meet the program; it prints a line per check.
check "names, keys and contrast for the keyboard and screen readers" /usr/bin/python3 scripts/a11y-check.py "$main_caption"

xdotool windowactivate --sync "$(window "$main_caption")" 2>/dev/null || true
xdotool key alt+F4
ended=no
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || { ended=yes; break; }; sleep 0.1; done
check "closing the main bar ends the program" test "$ended" = yes

echo "end-to-end: $passed passed, $fail failed"
[ "$fail" -eq 0 ]
