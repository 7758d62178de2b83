#!/usr/bin/env bash
# Screenshots of cfgferry as a user sees it: under Xvfb with a window manager (openbox), two
# copies run in two private network namespaces joined by one link; one waits to receive (the
# countdown), the other sends, the receiver asks whether to install what came and tells what it
# saved; then, with the receiver's client running, the installer asks to close it and starts it
# again. Each copy has a process namespace of its own, as on a desktop of its own, so it looks for
# the client among its own programs only. The screen is saved as PNG files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_transfer.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   TAVIX_SCREEN_DISPLAY=:N picks the Xvfb display (default: one of :160 to :169)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:$((160 + $$ % 10))
. "$top/tests/screenshots/desktop.sh"
needs=bin/cfgferry
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
desktop_start 1024x768
sleep 1

# A program folder with the client's files: settings (name $2), buttons and groups.
install_desktop() {
    local app=$1 name=$2
    mkdir -p "$app" "$app/../home"
    chmod 700 "$app/../home"   # a runtime folder open to others is not taken
    cp "$bin/cfgferry" "$bin/tavix.wav" "$app"/
    settings "$name" 1 "$app/tavix.wav" > "$app/settings.txt"
    {
        local labels=("Call on 1" "Call on 2" "Spouse Calling" "Busy?" "See me" "Lunch?" "Ready?" "Meeting Starting"
                      "X is here" "Call Holding" "" "" "OK" "Take message" "Get number" "Will call back" "At my desk"
                      "On a call" "Yes" "No" "Thanks" "" "" "")
        for l in "${labels[@]}"; do printf '"%s","%s",0\r\n' "$l" "$l"; done
    } > "$app/buttons.txt"
    printf '[Group01name  ]=ACCOUNTING\r\n[Group02name  ]=SALES\r\n' > "$app/groups.txt"
}
install_desktop "$work/a/app" "ALICE SMITH"
install_desktop "$work/b/app" "BOB"
cp "$bin/tavixim" "$work/b/app"/   # Bob's client, started for the second install

# The desktop's first process is a shell that outlives cfgferry, as a session does: the client that
# cfgferry starts again before it ends keeps running.
run_ferry() {   # namespace, desktop folder
    ip netns exec "$1" unshare --pid --fork --kill-child --mount-proc env DISPLAY="$display" HOME="$2/home" \
        XDG_RUNTIME_DIR="$2/home" XDG_CONFIG_HOME="$2/home/.config" \
        sh -c '"$0" >"$1" 2>&1; exec sleep 100000' "$2/app/cfgferry" "$2/cfgferry.log" >/dev/null 2>&1 &
    sessions+=($!)
    disown "$!"
}
new_window() {   # the window named $1 that is none of the windows given after it
    local name=$1 w
    shift
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --name "$name" 2>/dev/null); do
            case " $* " in *" $w "*) ;; *) echo "$w"; return ;; esac
        done
        sleep 0.1
    done
}
# Clicks a control of a window at a point given in the window's own coordinates.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }

# Bob waits to receive: the countdown runs.
run_ferry "$ns_b" "$work/b"
bob=$(new_window "^Settings Transfer Utility$")
xdotool windowmove "$bob" 120 140
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$bob")"
# The options sit under the two title lines: Receive first, Send below it.
click "$bob" 30 "$((HEIGHT * 40 / 100))"
sleep 3
import -display "$display" -window root -crop 420x240+110+110 +repage "$out/transfer-receive.png"

# Alice sends; Bob receives and asks about each file.
run_ferry "$ns_a" "$work/a"
alice=$(new_window "^Settings Transfer Utility$" "$bob")
xdotool windowmove "$alice" 580 140
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$alice")"
click "$alice" 30 "$((HEIGHT * 40 / 100 + 26))"
import -display "$display" -window root -crop 420x240+570+110 +repage "$out/transfer-send.png"
click "$alice" "$((WIDTH - 60))" "$((HEIGHT - 28))"
sleep 2
# The boxes stand over their own windows: the sender's ("data sent") on the right is closed.
box_on() {   # left|right: the open box over Bob's (left) or Alice's (right) window
    local w X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --name '^Send Config$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if { [ "$1" = left ] && [ "$X" -lt 500 ]; } || { [ "$1" = right ] && [ "$X" -ge 500 ]; }; then
            echo "$w"
            return
        fi
    done
}
answer() {   # presses the default button of the box
    [ -n "$1" ] || return 0
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key Return
}
sent=$(box_on right)
answer "$sent"
sleep 1
import -display "$display" -window root -crop 440x240+100+110 +repage "$out/transfer-received.png"

# Bob takes all three files: the summary.
for _ in 1 2 3; do
    box=$(box_on left)
    answer "$box"
    sleep 1
done
import -display "$display" -window root -crop 440x240+100+110 +repage "$out/transfer-saved.png"
box=$(box_on left)
answer "$box"
sleep 1

# Bob's client runs on his desktop (his network and process namespaces) while a second transfer
# comes: the installer asks him to close it, then starts it again and ends.
ferry_b=$(pgrep -f "^$work/b/app/cfgferry" | head -1)
ip netns exec "$ns_b" nsenter --target "$ferry_b" --pid --mount env DISPLAY="$display" HOME="$work/b/home" \
    XDG_RUNTIME_DIR="$work/b/home" XDG_CONFIG_HOME="$work/b/home/.config" "$work/b/app/tavixim" /m \
    >"$work/b/client.log" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 100); do pgrep -f "^$work/b/app/tavixim" >/dev/null && break; sleep 0.1; done
sleep 2
eval "$(xdotool getwindowgeometry --shell "$bob")"
click "$bob" 30 "$((HEIGHT * 40 / 100))"
eval "$(xdotool getwindowgeometry --shell "$alice")"
click "$alice" 30 "$((HEIGHT * 40 / 100 + 26))"
click "$alice" "$((WIDTH - 60))" "$((HEIGHT - 28))"
sleep 2
answer "$(box_on right)"
answer "$(box_on left)"   # Yes to the buttons
sleep 1
import -display "$display" -window root -crop 440x240+100+110 +repage "$out/transfer-client-running.png"
# Bob closes his client, then presses OK; No to settings and groups.
client_b=$(pgrep -f "^$work/b/app/tavixim" | head -1)
kill "$client_b"
for _ in $(seq 100); do pgrep -f "^$work/b/app/tavixim" >/dev/null || break; sleep 0.1; done
answer "$(box_on left)"
sleep 1
for _ in 1 2; do
    box=$(box_on left)
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key n
    sleep 1
done
import -display "$display" -window root -crop 440x240+100+110 +repage "$out/transfer-restart.png"
answer "$(box_on left)"
# The utility has ended and the client runs again, with its window shown.
client=$(new_window "^Tavix Instant Messaging$")
sleep 1
import -display "$display" -window root "$out/transfer-client-restarted.png"
pgrep -f "^$work/b/app/cfgferry" >/dev/null && { echo "cfgferry still runs after the restart" >&2; exit 1; }
[ -n "$client" ] || { echo "the client did not start again" >&2; exit 1; }
kill "$(pgrep -f "^$work/b/app/tavixim" | head -1)" 2>/dev/null || true
echo "screenshots in $out:"
ls -1 "$out"/transfer-*
