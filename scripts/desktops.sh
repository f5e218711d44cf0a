#!/usr/bin/env bash
# The start-up arrangement and Reset Windows under the window managers of the common desktops,
# each on its own Xvfb, several starts each: a start-up race shows only over repeated starts.
#   scripts/desktops.sh [-n STARTS] [openbox|xfwm4|icewm|fluxbox|mutter|kwin|wayland|kwin-wayland|weston ...]
# "wayland" is GNOME's Wayland session (mutter, headless) and "kwin-wayland" KDE's (KWin,
# virtual), each with the program started as a user's session would start it: no platform
# chosen. weston places every window itself; there only the design sizes are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
starts=5
if [ "${1:-}" = "-n" ]; then starts=$2; shift 2; fi
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=(openbox xfwm4 mutter kwin wayland)

packages=(xvfb xdotool x11-utils dbus)
for d in "${desktops[@]}"; do
    case $d in
        kwin) packages+=(kwin-x11 kwin-style-breeze) ;;
        mutter) packages+=(mutter) ;;
        wayland) packages+=(mutter xwayland qt6-wayland) ;;
        kwin-wayland) packages+=(kwin-wayland kwin-style-breeze xwayland qt6-wayland) ;;
        weston) packages+=(weston xwayland qt6-wayland) ;;
        *) packages+=("$d") ;;
    esac
done
bash scripts/deps.sh "${packages[@]}"
source scripts/arrangement.sh
program="$PWD/build/quillmoor"
[ -x "$program" ] || { echo "build the program first (./test.sh)"; exit 1; }

work=$(mktemp -d)
pids=()
stop_all() {
    for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

passed=0 failed=0
result() { # desktop, what, faults
    if [ -z "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL - $1: $2:$3"
        echo "       $arrangement"
    fi
}

# Polls until the arrangement holds, for at most 4 s, then checks that it still holds a moment
# later (a late move by the window manager or by the program counts as a failure).
settled_check() {
    for _ in $(seq 40); do
        check_arrangement
        [ -z "$arrangement_faults" ] && break
        sleep 0.1
    done
    sleep 0.4
    check_arrangement
}

# Starts the program STARTS times and checks each start and a Reset Windows after scattering.
run_starts() { # desktop name, environment assignments for the program...
    local desktop=$1; shift
    local good=0
    for n in $(seq "$starts"); do
        (cd "$work" && exec env "$@" "$program") >"$work/app-$desktop-$n.log" 2>&1 &
        local app=$!
        if ! wait_for_windows; then
            arrangement="(windows not shown)"
            result "$desktop" "start $n" " the four windows did not appear"
            kill "$app" 2>/dev/null || true
            continue
        fi
        if [ "$desktop" = weston ]; then
            sleep 1
            check_sizes
            result "$desktop" "start $n" "$arrangement_faults"
            [ -z "$arrangement_faults" ] && good=$((good + 1))
        else
            settled_check
            local start_faults=$arrangement_faults
            result "$desktop" "start $n" "$start_faults"
            scatter_windows
            reset_windows
            settled_check
            result "$desktop" "Reset Windows after start $n" "$arrangement_faults"
            [ -z "$start_faults$arrangement_faults" ] && good=$((good + 1))
        fi
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    done
    if [ "$desktop" = weston ]; then
        echo "$desktop: $good of $starts starts with the design sizes"
    else
        echo "$desktop: $good of $starts starts arranged, and put back by Reset Windows"
    fi
}

x_desktop() { # name
    start_xvfb "$work/xvfb-$1.log" 1600x1000x24
    pids+=("$xvfb_pid")
    case $1 in
        mutter) setsid dbus-run-session -- mutter --x11 --replace >"$work/wm-$1.log" 2>&1 & ;;
        kwin) KWIN_COMPOSE=N setsid dbus-run-session -- kwin_x11 --replace >"$work/wm-$1.log" 2>&1 & ;;
        *) setsid "$1" >"$work/wm-$1.log" 2>&1 & ;;
    esac
    pids+=($!)
    # A window manager is running once it owns the screen's selection.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    sleep 1
    run_starts "$1" QT_QPA_PLATFORM=xcb
    stop_all
}

wayland_desktop() { # name, compositor
    local name=$1 runtime="$work/runtime-$1"
    mkdir -m 0700 "$runtime"
    XDG_RUNTIME_DIR=$runtime setsid dbus-run-session -- "$2" --wayland --headless \
        --virtual-monitor 1600x1000 --wayland-display quillmoor-wl >"$work/wm-$name.log" 2>&1 &
    pids+=($!)
    local xdisplay=""
    for _ in $(seq 100); do
        xdisplay=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/wm-$name.log" | head -n 1)
        [ -n "$xdisplay" ] && [ -S "$runtime/quillmoor-wl" ] && break
        sleep 0.1
    done
    if [ -z "$xdisplay" ]; then
        echo "FAIL - $name: the session did not start"; failed=$((failed + 1))
        stop_all
        return
    fi
    export DISPLAY=$xdisplay
    XAUTHORITY=$(ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    export XAUTHORITY
    # Xwayland starts on demand in some setups: wait until it answers.
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 1
    run_starts "$name" -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY=quillmoor-wl XDG_SESSION_TYPE=wayland
    stop_all
    unset XAUTHORITY
}

# A compositor that starts the given command inside its session, which writes down the
# session's displays for the program's starts.
session_desktop() { # name, compositor command...
    local name=$1; shift
    local runtime="$work/runtime-$name"
    mkdir -m 0700 "$runtime"
    printf '#!/bin/sh\nenv > "%s/session.env"\nexec sleep 3600\n' "$runtime" >"$runtime/note.sh"
    chmod +x "$runtime/note.sh"
    XDG_RUNTIME_DIR=$runtime setsid dbus-run-session -- "$@" "$runtime/note.sh" \
        >"$work/wm-$name.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$runtime/session.env" ] && break; sleep 0.1; done
    local xdisplay wdisplay
    xdisplay=$(sed -n 's/^DISPLAY=//p' "$runtime/session.env" 2>/dev/null)
    wdisplay=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$runtime/session.env" 2>/dev/null)
    if [ -z "$xdisplay" ] || [ -z "$wdisplay" ]; then
        echo "FAIL - $name: the session did not start"; failed=$((failed + 1))
        stop_all
        return
    fi
    export DISPLAY=$xdisplay
    XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$runtime/session.env")
    export XAUTHORITY
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 1
    run_starts "$name" -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$wdisplay" \
        XDG_SESSION_TYPE=wayland
    stop_all
    unset XAUTHORITY
}

for d in "${desktops[@]}"; do
    case $d in
        wayland) wayland_desktop wayland mutter ;;
        kwin-wayland)
            # The installed binary carries a file capability that a container refuses to run.
            cp /usr/bin/kwin_wayland "$work/kwin_wayland"
            session_desktop kwin-wayland "$work/kwin_wayland" --virtual --width 1600 \
                --height 1000 --xwayland --socket quillmoor-kwl
            ;;
        weston)
            # weston starts no command of ours; its log names its X display.
            session_desktop weston sh -c 'weston --backend=headless-backend.so --xwayland \
                --socket=quillmoor-wst --width=1600 --height=1000 >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
                for _ in $(seq 100); do
                    d=$(sed -n "s/.*xserver listening on display \(:[0-9]*\).*/\1/p" "$XDG_RUNTIME_DIR/weston.log")
                    [ -n "$d" ] && [ -S "$XDG_RUNTIME_DIR/quillmoor-wst" ] && break; sleep 0.1
                done
                WAYLAND_DISPLAY=quillmoor-wst DISPLAY=$d exec "$0"'
            ;;
        *) x_desktop "$d" ;;
    esac
done
echo "desktops: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
