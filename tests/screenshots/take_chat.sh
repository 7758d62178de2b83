#!/usr/bin/env bash
# Screenshots of the chat program as users see it: under Xvfb with a window manager (openbox), two
# copies of tavixchat run in two private network namespaces joined by one link and chat with each
# other (typed with xdotool); a third user is played by the socket peer. The screen is saved as PNG
# files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_chat.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
bin=$top/build/bin
peer=$top/build/tests/tavix_netpeer
[ -x "$bin/tavixchat" ] && [ -x "$peer" ] || { echo "build first: ./dev build" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

need=()
for p in xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

mkdir -p "$out"
work=$(mktemp -d)
ns_a=tvxchat-$$-a ns_b=tvxchat-$$-b
display=${TAVIX_DISPLAY:-:$((180 + $$ % 10))}   # TAVIX_DISPLAY picks another screen
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    ip netns del "$ns_a" 2>/dev/null || true
    ip netns del "$ns_b" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Two desktops joined by one link; nothing touches the machine's own network.
ip netns add "$ns_a"
ip netns add "$ns_b"
ip -n "$ns_a" link add veth0 type veth peer name veth1 netns "$ns_b"
ip -n "$ns_a" addr add 10.79.0.1/24 dev veth0
ip -n "$ns_b" addr add 10.79.0.2/24 dev veth1
for pair in "$ns_a veth0" "$ns_b veth1"; do
    set -- $pair
    ip -n "$1" link set lo up
    ip -n "$1" link set "$2" up
    ip -n "$1" route add default dev "$2"
done

# The desktop: screen and window manager.
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
xsetroot -solid '#3a6ea5' 2>/dev/null || true

# One installed copy per desktop, each with its settings file (name, place, sound off).
key() { printf '[%-20s]=%s\r\n' "$1" "$2"; }
start_chat() {  # namespace name left-px top-px
    local dir=$work/$2
    mkdir -p "$dir/app" "$dir/home"
    chmod 700 "$dir/home"   # a runtime folder of its own (the single-instance lock lives there)
    cp -a "$bin/tavixchat" "$bin/chat.wav" "$dir/app/"
    { key SOUNDON 0; key AUTOPOPUP 1; key TOP $(($4 * 15)); key LEFT $(($3 * 15)); key MYNAME "$2"
      key CHATLISTENINGPORT 4113; key CHATSENDINGPORT 4114; } > "$dir/app/chatsettings.txt"
    ip netns exec "$1" env DISPLAY="$display" HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" \
        XDG_RUNTIME_DIR="$dir/home" USERNAME="$2" "$dir/app/tavixchat" >"$dir/tavixchat.log" 2>&1 &
    pids+=($!)
}
ann_x=140 ann_y=90 ben_x=540 ben_y=90
start_chat "$ns_a" ANN $ann_x $ann_y
sleep 2
start_chat "$ns_b" BEN $ben_x $ben_y
sleep 3

# A third user on the second desktop, played by the socket peer.
hex() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n'; }
cy() {
    { echo "new s"; echo "bind s 4200"
      for text in "$@"; do echo "send s 255.255.255.255 4113 $(hex "$text")"; done
      echo "quit"; } | ip netns exec "$ns_b" "$peer" >/dev/null
}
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
echo "screenshots in $out:"
ls -1 "$out" | grep '^chat-'
