# Shared by the end-to-end scripts (sourced): finding the program's windows on an X display and
# checking their arrangement on outer rectangles (client area plus _NET_FRAME_EXTENTS).

# Starts an Xvfb of the given screen size on a display it chooses itself, so that parallel runs
# never share one, and waits until it answers. Sets DISPLAY and xvfb_pid.
start_xvfb() { # log file, screen (WxHxD)
    local number_file
    number_file=$(mktemp)
    setsid Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$number_file" >"$1" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
    DISPLAY=":$(head -n 1 "$number_file")"
    rm -f "$number_file"
    export DISPLAY
}

# The shown window of this caption, or nothing. xdotool's search comes back empty now and then
# while another window is being destroyed, so an empty answer is asked again.
window() {
    local id="" try
    for try in 1 2 3; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && break
        [ "$try" = 3 ] || sleep 0.05
    done
    echo "$id"
}

# The client area of a window on the screen: x y width height.
client() {
    xwininfo -id "$1" 2>/dev/null |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Outer rectangle of a window: left top right bottom.
outer() {
    local id=$1 x y w h ext fl fr ft fb
    read -r x y w h <<<"$(client "$id")"
    ext=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r fl fr ft fb <<<"${ext:-0,0,0,0}"
    echo "$((x - fl)) $((y - ft)) $((x + w + fr)) $((y + h + fb))"
}

near() { near_by 1 "$@"; }
near_by() { local d=$(($2 - $3)); [ "${d#-}" -le "$1" ]; }

# Waits until the four windows of the arrangement are mapped.
wait_for_windows() {
    for _ in $(seq 150); do
        [ -n "$(window Output)" ] && [ -n "$(window Input)" ] && [ -n "$(window Key)" ] &&
            [ -n "$(window 'Quillmoor 1.3')" ] && return 0
        sleep 0.1
    done
    return 1
}

# Prints the four outer rectangles and checks the home arrangement on them. Sets
# arrangement_faults to a short list of what is wrong (empty when all holds).
check_arrangement() {
    local ml mt mr mb kl kt kr kb il it ir ib ol ot or ob
    arrangement_faults=""
    local m k i o
    m=$(window 'Quillmoor 1.3') k=$(window Key) i=$(window Input) o=$(window Output)
    if [ -z "$m" ] || [ -z "$k" ] || [ -z "$i" ] || [ -z "$o" ]; then
        arrangement_faults="a window is not shown"
        return
    fi
    read -r ml mt mr mb <<<"$(outer "$m")"
    read -r kl kt kr kb <<<"$(outer "$k")"
    read -r il it ir ib <<<"$(outer "$i")"
    read -r ol ot or ob <<<"$(outer "$o")"
    arrangement="main $ml,$mt-$mr,$mb key $kl,$kt-$kr,$kb input $il,$it-$ir,$ib output $ol,$ot-$or,$ob"
    fault() { arrangement_faults="$arrangement_faults $1;"; }
    # Every edge that meets another, within a device pixel: a sum of extents can hold while
    # the edges it stands for lie apart.
    edge() { # name, edge, the edge it meets
        local d=$(($2 - $3))
        d=${d#-}
        [ "$d" -le "${edge_worst:-0}" ] || edge_worst=$d
        [ "$d" -le 1 ] || fault "$1"
    }
    edge Key.Left "$kl" "$ml"
    edge Key.Top "$kt" "$mb"
    edge Input.Left "$il" "$kr"
    edge Input.Top "$it" "$kt"
    edge Input.Right "$ir" "$mr"
    edge Output.Left "$ol" "$il"
    edge Output.Top "$ot" "$ib"
    edge Output.Right "$or" "$ir"
    edge Output.Bottom "$ob" "$kb"
    [ "$((ib - it))" -gt 40 ] || fault "Input squashed"
}

# Moves the four windows away from home (by 40..100 px), so that Reset Windows has work to do.
scatter_windows() {
    local n=0 id x y w h
    for caption in Key Input Output; do
        id=$(window "$caption")
        read -r x y w h <<<"$(client "$id")"
        n=$((n + 1))
        xdotool windowmove "$id" $((x + 30 * n + 10)) $((y + 20 * n + 20)) 2>/dev/null || true
    done
    sleep 0.5
}

# Ctrl+R on the main bar.
reset_windows() {
    local m
    m=$(window 'Quillmoor 1.3')
    xdotool windowactivate --sync "$m" 2>/dev/null || xdotool windowfocus --sync "$m" 2>/dev/null || true
    sleep 0.2
    # Typed as the user types it where the bar has the focus; a key event sent to a window is
    # not always taken as one typed (xfwm4 repeats or drops it).
    if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$m" ]; then
        xdotool key ctrl+r
    else
        xdotool key --window "$m" ctrl+r 2>/dev/null || xdotool key ctrl+r
    fi
}

# Where the window manager places every window itself: the four are shown with their design
# client sizes (the Input window as tall as Key minus Output), none squashed.
check_sizes() {
    arrangement_faults="" arrangement=""
    local caption want id
    for caption in 'Quillmoor 1.3' Key Input Output; do
        id=$(window "$caption")
        [ -n "$id" ] || { arrangement_faults="$arrangement_faults $caption not shown;"; continue; }
        read -r _ _ w h <<<"$(client "$id")"
        arrangement="$arrangement $caption ${w}x$h"
    done
    for want in "Key 192x192" "Input 372x105" "Output 372x87"; do
        case $arrangement in *"$want"*) ;; *) arrangement_faults="$arrangement_faults ${want% *};" ;; esac
    done
}
