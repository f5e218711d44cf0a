#!/usr/bin/env bash
# The start-up arrangement and Reset Windows under the window managers of the common desktops,
# each on its own Xvfb, several starts each: a start-up race shows only over repeated starts.
#   scripts/desktops.sh [-n STARTS] [DESKTOP[:SCREEN] ...]
# DESKTOP is openbox, xfwm4, icewm, fluxbox, mutter or kwin (X11), or wayland, kwin-wayland or
# weston. "wayland" is GNOME's Wayland session (mutter, headless) and "kwin-wayland" KDE's (KWin,
# virtual), each with the program started as a user's session would start it: no platform
# chosen. weston places every window itself; there only the design sizes are checked.
# SCREEN scales an X11 desktop: scaleR (QT_SCALE_FACTOR=R, as scale2 or scale1.25), screensR
# (QT_SCREEN_SCALE_FACTORS=R) or dpiN (Xft.dpi: N in the X resources, as GNOME's scaling and
# Large Text reach X programs); or busy, which stops the window manager for a second just as it
# has framed the program's windows, or busy3, for three seconds just as it has framed the first
# of them, as a loaded machine keeps it from answering. Settings join with +: kwin:scale2+busy3.
# The arrangement's edges must meet within a device pixel. Every start also checks the
# Key window's client size (192 device pixels times the scale) and the resident memory; on an
# unscaled X11 desktop, that About, Random Key Fill and Key Diagnostic chosen from the menu come
# in front with the focus, that Output and Input closed with their close box and shown again
# from View leave all four windows shown, and that every box along the grid's edges takes a
# click coming from the Input window.
set -euo pipefail
cd "$(dirname "$0")/.."
starts=5
if [ "${1:-}" = "-n" ]; then starts=$2; shift 2; fi
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] ||
    desktops=(openbox xfwm4 mutter kwin wayland openbox:scale2 openbox:dpi192 openbox:dpi120
        mutter:scale2 mutter:dpi192 mutter:dpi120 openbox:scale1.25 openbox:dpi144
        xfwm4:dpi120 xfwm4:scale1.5 mutter:scale1.25 mutter:dpi144 openbox:scale1.75 mutter:busy3
        kwin:busy3 mutter:scale2+busy3 kwin:scale2+busy3)

packages=(xvfb xdotool x11-utils x11-apps x11-xserver-utils wmctrl dbus python3)
for d in "${desktops[@]}"; do
    case ${d%%:*} in
        kwin) packages+=(kwin-x11 kwin-style-breeze) ;;
        mutter) packages+=(mutter) ;;
        wayland) packages+=(mutter xwayland qt6-wayland) ;;
        kwin-wayland) packages+=(kwin-wayland kwin-style-breeze xwayland qt6-wayland) ;;
        weston) packages+=(weston xwayland qt6-wayland) ;;
        *) packages+=("${d%%:*}") ;;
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

# The screen's device pixels per logical pixel, and the most resident memory seen on it (kB).
# busy_wm is the window manager's process group where it is to be stopped at every start.
ratio=1
busy_wm="" busy_seconds=1
largest_rss=0 worst_edge=0

# The Key window's client size at the scale, within 3 device pixels, and the program's resident
# memory under 150 MB. Sets scale_faults.
check_scale_and_memory() { # program's process
    scale_faults=""
    local want w h rss
    want=$(awk -v r="$ratio" 'BEGIN { printf "%d", 192 * r + 0.5 }')
    read -r _ _ w h <<<"$(client "$(window Key)")"
    { [ -n "$w" ] && near_by 3 "$w" "$want" && near_by 3 "$h" "$want"; } ||
        scale_faults=" Key client ${w}x$h, not ${want}x$want;"
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0)
    [ "${rss:-0}" -gt "$largest_rss" ] && largest_rss=$rss
    [ "${rss:-0}" -lt 153600 ] || scale_faults="$scale_faults resident memory $((rss / 1024)) MB;"
}

# The window of this caption is the topmost of the program's windows (the last of
# _NET_CLIENT_LIST_STACKING), and the window of the second caption, if given, has the focus.
# Waits up to 3 s for both. Adds to front_faults.
in_front() { # caption, [caption of the focused window]
    local id="" top active focused=""
    for _ in $(seq 30); do
        id=$(window "$1")
        [ -z "${2:-}" ] || focused=$(window "$2")
        if [ -n "$id" ]; then
            top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n' | tail -n 1)
            active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p' | cut -d, -f1)
            [ "$((top))" = "$id" ] && { [ -z "${2:-}" ] || [ "$((active))" = "$focused" ]; } && return 0
        fi
        sleep 0.1
    done
    if [ -z "$id" ]; then
        front_faults="$front_faults $1 not shown;"
    elif [ "$((top))" != "$id" ]; then
        front_faults="$front_faults $1 behind $(xdotool getwindowname "$((top))" 2>/dev/null || echo "${top:-nothing}");"
    else
        front_faults="$front_faults $1 shown, but the focus is not in $2;"
    fi
}

# Every one of the four windows is shown and not minimised. Adds to front_faults.
all_four_shown() { # what was done
    local caption id
    for caption in "$main_caption" Key Input Output; do
        id=$(window "$caption")
        if [ -z "$id" ] || ! xprop -id "$id" WM_STATE | grep -q 'window state: Normal' ||
            xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; then
            front_faults="$front_faults $caption not shown after $1;"
        fi
    done
}

# A legend character typed twice brings the error window in front, with the focus left in the
# Key window; About, Random Key Fill and Key Diagnostic chosen from the menu come in front with
# the focus; Output and Input closed with the close box and shown again from View come in front,
# and all four windows stay shown. Sets front_faults.
check_front() {
    front_faults=""
    local caption downs id x y error='Error!!!!  You did it too!'
    # The second column's legend box (R) takes a C, which the first one holds.
    read -r x y _ _ <<<"$(client "$(window Key)")"
    xdotool mousemove $((x + 40)) $((y + 8)) click 1
    sleep 0.3
    xdotool key BackSpace C
    in_front "$error" Key
    id=$(window "$error")
    [ -z "$id" ] || wmctrl -i -c "$id" || true
    for _ in $(seq 30); do [ -z "$(window "$error")" ] && break; sleep 0.1; done
    choose About Down Return
    in_front About About
    choose Edit Down Down Return
    in_front 'Random Key Fill' 'Random Key Fill'
    choose Edit Down Down Down Return
    in_front 'Key Diagnostic' 'Key Diagnostic'
    for caption in Output Input; do
        id=$(window "$caption")
        [ -n "$id" ] || { front_faults="$front_faults $caption not shown;"; continue; }
        wmctrl -i -c "$id" || true
        for _ in $(seq 30); do [ -z "$(window "$caption")" ] && break; sleep 0.1; done
        [ "$caption" = Output ] && downs=(Down Down) || downs=(Down)
        choose View Down Right "${downs[@]}" Return
        in_front "$caption"
        # Some window managers change the other windows' states a moment after the mapping.
        sleep 0.5
        all_four_shown "closing and showing $caption"
    done
    kill -0 "$app" 2>/dev/null || front_faults="$front_faults the program ended;"
}

# Every box along the grid's four edges takes a click that comes from the Input window: no
# window manager's invisible resize border round Input (kwin's reaches 14 pixels out) may take
# it. The pointer rests a moment on the box before the click, as a hand does. Adds to
# edge_faults.
check_edges() {
    edge_faults=""
    local key input kx ky ix iy iw ih b name bx by active missed=""
    local boxes=() caption id
    # The tool windows opened before (About lies over the Key window's top right) are closed.
    for caption in About 'Random Key Fill' 'Key Diagnostic'; do
        id=$(window "$caption")
        [ -z "$id" ] || wmctrl -i -c "$id" || true
        for _ in $(seq 30); do [ -z "$(window "$caption")" ] && break; sleep 0.1; done
    done
    key=$(window Key) input=$(window Input)
    [ -n "$key" ] && [ -n "$input" ] || { edge_faults=" Key or Input not shown;"; return; }
    read -r kx ky _ _ <<<"$(client "$key")"
    read -r ix iy iw ih <<<"$(client "$input")"
    # Box centres in the Key window's client area: a pitch of 16 pixels, the grid from 16.
    for c in $(seq 0 10); do boxes+=("x($c):$((24 + 16 * c)):9"); done
    for r in $(seq 0 10); do boxes+=("y($r):8:$((25 + 16 * r))"); done
    for r in $(seq 0 10); do boxes+=("a($((11 * r + 10))):184:$((25 + 16 * r))"); done
    for c in $(seq 0 9); do boxes+=("a($((110 + c))):$((24 + 16 * c)):185"); done
    for b in "${boxes[@]}"; do
        IFS=: read -r name bx by <<<"$b"
        xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
        sleep 0.2
        xdotool mousemove $((kx + bx)) $((ky + by))
        sleep 0.2
        xdotool click 1
        sleep 0.2
        active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p' | cut -d, -f1)
        [ "$((active))" = "$key" ] || missed="$missed $name"
    done
    [ -z "$missed" ] || edge_faults=" clicks missed$missed;"
}

# Once the Input window is framed (for a second's stall), or the first of the program's windows
# (for a longer one), the window manager stops answering.
stall_window_manager() {
    local id names='^Input$'
    [ "$busy_seconds" = 1 ] || names='^(Quillmoor 1\.3|Key|Input|Output)$'
    for _ in $(seq 400); do
        for id in $(xdotool search --name "$names" 2>/dev/null || true); do
            xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break 2
        done
        sleep 0.005
    done
    kill -STOP -- "-$busy_wm" 2>/dev/null || true
    sleep "$busy_seconds"
    kill -CONT -- "-$busy_wm" 2>/dev/null || true
}

# Starts the program STARTS times and checks each start and a Reset Windows after scattering.
run_starts() { # desktop name, environment assignments for the program...
    local desktop=$1; shift
    local good=0 front=""
    case $desktop in openbox | xfwm4 | icewm | fluxbox | mutter | kwin) front=yes ;; esac
    for n in $(seq "$starts"); do
        (cd "$work" && exec env "$@" "$program") >"$work/app-$desktop-$n.log" 2>&1 &
        local app=$!
        [ -z "$busy_wm" ] || stall_window_manager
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
            check_scale_and_memory "$app"
            local scale_start=$scale_faults
            result "$desktop" "sizes and memory at start $n" "$scale_start"
            scatter_windows
            reset_windows
            settled_check
            result "$desktop" "Reset Windows after start $n" "$arrangement_faults"
            check_scale_and_memory "$app"
            result "$desktop" "sizes and memory after Reset Windows $n" "$scale_faults"
            local faults="$start_faults$scale_start$arrangement_faults$scale_faults"
            if [ -n "$front" ]; then
                check_front
                arrangement="(windows in front and shown)"
                result "$desktop" "windows in front and shown, start $n" "$front_faults"
                faults="$faults$front_faults"
                # A window manager's borders are where they are from the first start on; the
                # clicks take half a minute, so they are tried once for each desktop.
                if [ -z "$busy_wm" ] && [ "$n" = 1 ]; then
                    check_edges
                    arrangement="(edge boxes clicked)"
                    result "$desktop" "every edge box of the grid takes a click, start $n" "$edge_faults"
                    faults="$faults$edge_faults"
                fi
            fi
            [ -z "$faults" ] && good=$((good + 1))
        fi
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    done
    local memory="edges within $worst_edge device px, largest resident memory $((largest_rss / 1024)) MB"
    if [ "$desktop" = weston ]; then
        echo "$desktop: $good of $starts starts with the design sizes ($memory)"
    elif [ -n "$front" ]; then
        echo "$desktop: $good of $starts starts arranged, put back by Reset Windows, windows in front and shown ($memory)"
    else
        echo "$desktop: $good of $starts starts arranged, and put back by Reset Windows ($memory)"
    fi
    largest_rss=0 worst_edge=0
}

x_desktop() { # name[:screen]
    local wm=${1%%:*} screen="" environment=(QT_QPA_PLATFORM=xcb)
    [ "$wm" = "$1" ] || screen=${1#*:}
    start_xvfb "$work/xvfb-$1.log" 1600x1000x24
    pids+=("$xvfb_pid")
    ratio=1 busy_wm="" busy_seconds=1
    local setting dpi="" busy=""
    for setting in ${screen//+/ }; do
        case $setting in
            busy) busy=yes ;;
            busy3) busy=yes busy_seconds=3 ;;
            scale[0-9]*) ratio=${setting#scale} environment+=(QT_SCALE_FACTOR="$ratio") ;;
            screens[0-9]*) ratio=${setting#screens} environment+=(QT_SCREEN_SCALE_FACTORS="$ratio") ;;
            dpi[0-9]*)
                dpi=${setting#dpi}
                ratio=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
                ;;
            *)
                echo "FAIL - $1: no such screen"; failed=$((failed + 1))
                stop_all
                return
                ;;
        esac
    done
    case $wm in
        mutter) setsid dbus-run-session -- mutter --x11 --replace >"$work/wm-$1.log" 2>&1 & ;;
        kwin) KWIN_COMPOSE=N setsid dbus-run-session -- kwin_x11 --replace >"$work/wm-$1.log" 2>&1 & ;;
        # Without a session bus xfwm4 gives up on its settings and manages nothing.
        xfwm4) setsid dbus-run-session -- xfwm4 --replace >"$work/wm-$1.log" 2>&1 & ;;
        *) setsid "$wm" >"$work/wm-$1.log" 2>&1 & ;;
    esac
    pids+=($!)
    [ -z "$busy" ] || busy_wm=$!
    # A window manager is running once it owns the screen's selection.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    # Once the window manager holds its connection: the X server forgets the resources when
    # its last client leaves.
    [ -z "$dpi" ] || printf 'Xft.dpi: %s\n' "$dpi" | xrdb -nocpp -merge
    sleep 1
    run_starts "$1" "${environment[@]}"
    stop_all
    busy_wm=""
}

wayland_desktop() { # name, compositor
    local name=$1 runtime="$work/runtime-$1"
    ratio=1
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
    ratio=1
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
