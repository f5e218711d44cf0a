# Shared by the end-to-end scripts (sourced): finding the program's windows on an X display and
# checking their arrangement on outer rectangles (client area plus _NET_FRAME_EXTENTS), and
# choosing from the main bar's menus.
scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$scripts_dir/version.sh"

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
            [ -n "$(window "$main_caption")" ] && return 0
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
    m=$(window "$main_caption") k=$(window Key) i=$(window Input) o=$(window Output)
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

# Polls until the arrangement holds, for at most 4 s, then checks that it still holds a moment
# later (a late move by the window manager or by the program counts as a failure).
settled_check() {
    for _ in $(seq 40); do
        check_arrangement
        [ -z "$arrangement_faults" ] && break
        sleep 0.1
    done
    sleep 0.4
    edge_worst=0
    check_arrangement
    [ "$edge_worst" -le "${worst_edge:-0}" ] || worst_edge=$edge_worst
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
    m=$(window "$main_caption")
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
    for caption in "$main_caption" Key Input Output; do
        id=$(window "$caption")
        [ -n "$id" ] || { arrangement_faults="$arrangement_faults $caption not shown;"; continue; }
        read -r _ _ w h <<<"$(client "$id")"
        arrangement="$arrangement $caption ${w}x$h"
    done
    for want in "Key 192x192" "Input 372x105" "Output 372x87"; do
        case $arrangement in *"$want"*) ;; *) arrangement_faults="$arrangement_faults ${want% *};" ;; esac
    done
}

# The main bar's menus in their order, and where their titles are drawn ("x y" from the bar's
# client area), found on the screen once for each main bar: nothing here knows the font or scale.
menu_titles=(File Edit View About)
menu_places=() menu_places_of=""
find_menus() { # main bar's window
    local x y h
    read -r x y _ h <<<"$(client "$1")"
    # The pointer off the bar, which may light a title up.
    xdotool mousemove $((x + 1)) $((y + h + 60)) 2>/dev/null || true
    sleep 0.1
    mapfile -t menu_places < <(/usr/bin/python3 "$scripts_dir/menu-titles.py" "$1")
    menu_places_of=$1
    if [ ${#menu_places[@]} -ne ${#menu_titles[@]} ]; then
        echo "the main bar shows ${#menu_places[@]} menu titles, not ${#menu_titles[@]}" >&2
        menu_places_of=""
    fi
}

# Opens a menu of the main bar with a click on its title and types the keys, one by one. When the
# titles cannot be found nothing is clicked, and what was to follow does not happen.
choose() { # title, keys...
    local main x y i dx dy
    main=$(window "$main_caption")
    [ -n "$main" ] || return 0
    [ "$menu_places_of" = "$main" ] || find_menus "$main"
    [ -n "$menu_places_of" ] || return 0
    for i in "${!menu_titles[@]}"; do [ "${menu_titles[$i]}" = "$1" ] && break; done
    read -r dx dy <<<"${menu_places[$i]}"
    read -r x y _ _ <<<"$(client "$main")"
    xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus "$main" 2>/dev/null || true
    sleep 0.2
    xdotool mousemove $((x + dx)) $((y + dy)) click 1
    shift
    sleep 0.4
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.15
    done
}
