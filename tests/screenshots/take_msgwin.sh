#!/usr/bin/env bash
# Screenshots of the client's message windows and log window as a user sees them: under Xvfb with
# a window manager (openbox), tavixim runs in a private network namespace, a second namespace
# sends it a thread (shot again after the preferences window's Save), a message to all (with an
# answer the code page cannot hold refused by Save / Print) and a message from a user with a very
# long name, and the windows are saved as PNG files. Needs root
# (namespaces); installs what it needs.
#
#   tests/screenshots/take_msgwin.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:$((110 + $$ % 10))
. "$top/tests/screenshots/desktop.sh"
# fonts-liberation2: Liberation Sans has Arial's metrics, which the windows' layout is made for.
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool \
    fonts-liberation2
desktop_start 1280x960
sleep 1
desktop_client
for _ in $(seq 200); do xdotool search --onlyvisible --name '^Tavix - ' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

# The newest window whose title matches, moved to a place of its own.
window() {
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window '$1'" >&2; cat "$work/tavixim.log" >&2; exit 1; }
    xdotool windowmove "$id" "$2" "$3"
    sleep 1   # time to paint after the move: a shot taken sooner can be all black
    echo "$id"
}
shot() { import -display "$display" -window "$1" -frame "$out/$2.png"; }

long=$(printf 'Maximilian%.0s' $(seq 25))   # 250 characters: longer ones are ignored
datagrams '**-[PC2\BOB]=BOB' '**-[PC3\CAROL]=CAROL' "**-[PC4\\MAX]=$long"
sleep 1

# A thread: Bob asked, Alice answered, Bob wrote again. Alice starts typing her answer.
datagrams $'[PC2\\BOB][PC1\\ALICE]BOB> Lunch at noon?\r\nALICE> Good idea. Where shall we go?\r\nBOB> The caf\xc3\xa9 on the corner has a new menu. <b>Soup</b> & salad for 5 \xe2\x82\xac.'
thread=$(window '^Bob Msg' 40 40)
xdotool type --window "$thread" --delay 5 "Sounds good, see you there."
sleep 0.5
shot "$thread" message-window-thread

# The preferences window's Save loads the quick replies again: the window looks as before.
main=$(xdotool search --onlyvisible --name '^Tavix - ' | head -1)
xdotool windowmove "$main" 40 560
sleep 0.5
xdotool mousemove --window "$main" 342 33 click 1
sleep 0.5
xdotool key Down Return
prefs=$(window '^Tavix Instant Messaging - Settings$' 440 40)
read -r pw ph < <(xdotool getwindowgeometry "$prefs" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
xdotool mousemove --window "$prefs" $((pw - 45)) $((ph - 18)) click 1   # Save, bottom right
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Tavix Instant Messaging - Settings$' >/dev/null 2>&1 || break; sleep 0.1; done
xdotool windowraise "$thread"
sleep 1
shot "$thread" message-window-thread-after-save

# A message to all: "(Sent to ALL)" and "Reply to All".
datagrams $'[PC3\\CAROL][ALL]CAROL> Cake in the kitchen on the second floor!'
toall=$(window '^Carol Msg' 440 40)
shot "$toall" message-window-to-all

# An answer the code page cannot hold, saved with "Save / Print": refused with a message, nothing
# saved, the answer kept in the reply box.
xdotool mousemove --window "$toall" 170 215 click 1   # the reply box
xdotool type --window "$toall" --delay 20 "Łódź Ω"
sleep 0.3
xdotool mousemove --window "$toall" 50 436 click 1    # Save / Print
sleep 1
import -display "$display" -window root "$out/message-window-save-refused.png"
xdotool key Return
sleep 0.5
shot "$toall" message-window-save-refused-kept
echo "saved messages after the refused Save / Print: $(find "$work/home" -path '*tavixmessages*' -type f | wc -l)"

# A sender with a very long name: the window keeps its size, the name is cut short.
datagrams $'[PC4\\MAX][PC1\\ALICE]'"${long^^}"$'> Hello from a very long name.'
longwin=$(window '^Maximilian' 840 40)
shot "$longwin" message-window-long-name

# The log window, from the main window's Tools menu.
xdotool mousemove --window "$main" 342 33 click 1
sleep 0.5
xdotool key Down Down Down Down Down Return
logwin=$(window '^Tavix Instant Messaging Log$' 640 560)
xdotool mousemove --window "$logwin" 100 22 click 1   # the entry of Bob's thread
sleep 0.5
shot "$logwin" log-window

import -display "$display" -window root "$out/msgwin-desktop.png"
echo "screenshots in $out:"
ls -1 "$out"
