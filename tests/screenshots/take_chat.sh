#!/usr/bin/env bash
# Screenshots of the chat program as users see it: under Xvfb with a window manager (openbox), two
# copies of tavixchat run in two private network namespaces joined by one link and chat with each
# other (typed with xdotool); a third user is played by the socket peer. The screen is saved as PNG
# files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_chat.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   TAVIX_SCREEN_DISPLAY=:N picks the Xvfb display (default: one of :180 to :189)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:$((180 + $$ % 10))
. "$top/tests/screenshots/desktop.sh"
needs="bin/tavixchat tests/tavix_netpeer"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
desktop_start 1024x640
sleep 1
xsetroot -solid '#3a6ea5' 2>/dev/null || true   # openbox has painted its root by now

# One installed copy per desktop, each with its settings file (name, place, sound off).
start_chat() {  # namespace name left-px top-px
    local dir=$work/$2
    mkdir -p "$dir/app" "$dir/home"
    chmod 700 "$dir/home"   # a runtime folder of its own (the single-instance lock lives there)
    cp -a "$bin/tavixchat" "$bin/chat.wav" "$dir/app/"
    { key SOUNDON 0; key AUTOPOPUP 1; key TOP $(($4 * 15)); key LEFT $(($3 * 15)); key MYNAME "$2"
      key CHATLISTENINGPORT 4113; key CHATSENDINGPORT 4114; } > "$dir/app/chatsettings.txt"
    desktop_spawn "$1" "$dir/home" "$dir/tavixchat.log" USERNAME="$2" "$dir/app/tavixchat"
}
ann_x=140 ann_y=90 ben_x=540 ben_y=90
start_chat "$ns_a" ANN $ann_x $ann_y
sleep 2
start_chat "$ns_b" BEN $ben_x $ben_y
sleep 3

# A third user on the second desktop, played by the socket peer.
cy() { datagrams_to 4200 4113 "$@"; }
cy "ALL}CY> Signed On ($(date '+%-I:%M %P %-m/%-d/%y'))"
sleep 1

# Typing into a window: click its input box, type, press Enter. Offsets are the window's own.
type_in() {  # x y text
    xdotool mousemove $(($1 + 170)) $(($2 + 410)) click 1
    sleep 0.3
    xdotool type --delay 15 "$3"
    xdotool key Return
    sleep 1
}
tick() {  # x y row: the row's check box in the user list
    xdotool mousemove $(($1 + 18)) $(($2 + 58 + 8 + $3 * 18)) click 1
    sleep 0.3
}
tick $ann_x $ann_y 0                     # ANN writes to BEN
type_in $ann_x $ann_y "Hi Ben, lunch at noon today?"
tick $ben_x $ben_y 0                     # BEN answers ANN
type_in $ben_x $ben_y "Sure! The place on the corner has a new menu."
cy "ALL}CY> Count me in, I'll book a table for three."
sleep 1
xdotool mousemove $((ann_x + 18)) $((ann_y + 370)) click 1   # ANN: All Users
sleep 0.3
type_in $ann_x $ann_y "Great, see you both at 12."
sleep 1
import -display "$display" -window root "$out/chat-two-desktops.png"
import -display "$display" -window root -crop 345x466+$ann_x+$ann_y "$out/chat-window.png"
# From the keyboard: Ctrl+Tab takes the focus from ANN's input box to the user list.
xdotool key ctrl+Tab
sleep 0.5
import -display "$display" -window root -crop 345x466+$ann_x+$ann_y "$out/chat-keyboard-list.png"

# The settings dialog over the first window.
xdotool mousemove $((ann_x + 308)) $((ann_y + 41)) click 1
sleep 1
import -display "$display" -window root -crop 420x500+$((ann_x - 20))+$((ann_y - 20)) "$out/chat-settings.png"
xdotool key Escape
sleep 0.5

# The second copy ends: the first drops BEN from its list and shows the sign-off.
xdotool mousemove $((ben_x + 326)) $((ben_y + 7)) click 1
sleep 1
import -display "$display" -window root "$out/chat-exit-question.png"
xdotool key Return
sleep 2
import -display "$display" -window root -crop 345x466+$ann_x+$ann_y "$out/chat-after-sign-off.png"
# A line without a blank longer than any word (a peer's flood) wraps anywhere while it is shown.
cy "ALL}CY> $(seq -s '' 1 1100 | head -c 3000)"
cy "ALL}CY> and a normal line after it"
sleep 1
import -display "$display" -window root -crop 345x466+$ann_x+$ann_y "$out/chat-long-line.png"
echo "screenshots in $out:"
ls -1 "$out" | grep '^chat-'
