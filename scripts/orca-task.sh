#!/usr/bin/env bash
# Does a whole task by keyboard alone under the Orca screen reader and prints what Orca says at
# each step, as a blind user hears it: New, Random Key Fill, the Diagnostic, a cell, a legend
# repetition and its report, a text, reading the ciphertext, Save, Load, About and Quit.
# Run by hand (Orca takes some 60 s a desktop, and only one runs at a time on a machine).
# Usage: scripts/orca-task.sh [openbox|mutter|kwin ...]   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${E2E_PACKAGES[@]}" orca mutter kwin-x11
program="$PWD/build/quillmoor"
[ -x "$program" ] || { echo "build the program first (./test.sh)"; exit 1; }
[ $# -gt 0 ] || set -- openbox mutter kwin

run_one() { # window manager, work folder
    local wm=$1 work=$2
    source scripts/arrangement.sh
    start_xvfb "$work/xvfb.log" 1280x1024x24
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" work wm program
    mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    build/quillmoor-cli keygen --seed 5 -o "$work/start.crk" >/dev/null 2>&1
    # Orca writes its log in blocks; opened line by line, nothing is lost when it is stopped.
    cat >"$work/lines.py" <<'EOF'
import builtins, runpy, sys
_open = builtins.open
def _lines(f, mode="r", *a, **k):
    if isinstance(f, str) and f.endswith(".debug") and ("w" in mode or "a" in mode):
        k["buffering"] = 1
    return _open(f, mode, *a, **k)
builtins.open = _lines
sys.argv = ["/usr/bin/orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
EOF
    timeout 180 dbus-run-session -- bash -c '
        case $wm in
            openbox) openbox >"$work/wm.log" 2>&1 & ;;
            mutter) mutter --x11 --replace >"$work/wm.log" 2>&1 & ;;
            kwin) KWIN_COMPOSE=N kwin_x11 --replace >"$work/wm.log" 2>&1 & ;;
        esac
        sleep 2
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        sleep 1
        /usr/bin/python3 "$work/lines.py" --debug-file="$work/orca.debug" >"$work/orca.log" 2>&1 &
        sleep 3
        (cd "$work" && exec "$program") >"$work/app.log" 2>&1 &
        app=$!
        sleep 4
        step() { echo "$(date +%T.%N) - STEP: $*" >>"$work/steps"; }
        k() { xdotool key --delay 80 "$@"; sleep 0.8; }
        step New; k ctrl+n; sleep 1
        step Random Key Fill, Go, Esc; k alt+e r; sleep 1; k Return; sleep 2; k Escape; sleep 1
        step Diagnostic, Go, Esc; k alt+e d; sleep 1; k Return; sleep 2; k Escape; sleep 1
        step a cell; k Right Down; xdotool type --delay 100 Q; sleep 1
        step a legend repeated; k Up Up Up; xdotool type --delay 150 zz; sleep 1.5
        step the report by Shift+F6, Esc; k shift+F6; sleep 1; k Escape; sleep 1
        step F6 and a text; k F6; xdotool type --delay 80 "attack at dawn"; sleep 1.5
        step F6 and reading the ciphertext; k F6 Home Right Right shift+End ctrl+c; sleep 1
        step Save; k ctrl+s; sleep 1.5; xdotool type --delay 30 "$work/saved.crk"; k Return; sleep 2
        step Load; k ctrl+o; sleep 1.5; xdotool type --delay 30 "$work/start.crk"; k Return; sleep 2
        step an arrow after Load; k Right
        step About, Esc; k alt+a Return; sleep 1.5; k Escape; sleep 1
        step Quit; k ctrl+q; sleep 2
        if kill -0 $app 2>/dev/null; then step "FAIL: the program is still running after Ctrl+Q"; fi
        kill $(jobs -p) 2>/dev/null
    ' >"$work/session.log" 2>&1 || true
    kill "$xvfb_pid" 2>/dev/null || true
    echo "== $wm"
    grep -a "SPEECH OUTPUT:" "$work/orca.debug" | cat - "$work/steps" | sort |
        sed -e "s/^[0-9:.]* - //" -e "s/{'established.*//" -e "s/^SPEECH OUTPUT: //"
}

for wm in "$@"; do
    work=$(mktemp -d)
    (run_one "$wm" "$work")
    rm -rf "$work"
done
