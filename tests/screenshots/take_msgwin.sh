#!/usr/bin/env bash
# Screenshots of the client's message windows and log window as a user sees them: under Xvfb with
# a window manager (openbox), tavixim runs in a private network namespace, a second namespace
# sends it a thread, a message to all and a message from a user with a very long name, and the
# windows are saved as PNG files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_msgwin.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
bin=$top/build/bin
peer=$top/build/tests/tavix_netpeer
[ -x "$bin/tavixim" ] && [ -x "$peer" ] || { echo "build first: ./dev build" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

need=()
# fonts-liberation2: Liberation Sans has Arial's metrics, which the windows' layout is made for.
for p in xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool fonts-liberation2; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

mkdir -p "$out"
work=$(mktemp -d)
ns_a=tvxmsgwin-$$-a ns_b=tvxmsgwin-$$-b
display=:$((110 + $$ % 10))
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
for ns in "$ns_a" "$ns_b"; do
    dev=$([ "$ns" = "$ns_a" ] && echo veth0 || echo veth1)
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add default dev "$dev"
done

# The desktop: screen and window manager.
Xvfb "$display" -screen 0 1280x960x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
xsetroot -solid '#3a6ea5' 2>/dev/null || true
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

# The client, installed in a folder of its own with a settings file (no first-run prompt).
app=$work/app
mkdir -p "$app/logs" "$work/home"
cp -a "$bin"/. "$app"/
key() { printf '[%-20s]=%s\r\n' "$1" "$2"; }
{
    printf 'Tavix Instant Messaging v1.5.3\r\nSettings file\r\n'
    key "MY NAME" "ALICE"; key LISTENINGPORT 4111; key SENDINGPORT 4112; key PLAYSOUND 0
    key REPLYTOALL 0; key SHOWOWN 0; key AUTORESPONSEMSG "I'm away from my desk"
    key AUTORESPONSEMSG1 "I'm out of the office"; key AUTORESPONSEMSG2 "I'm in a meeting"
    key AUTORESPONSEMSG3 ""; key AUTORESPONSEFORWARD 1; key AUTORESPONSEALLOW 1; key SHOWMEINLIST 1
    key STARTWITHWINDOWS 0; key MINIMIZEONSTART 0; key KEEPINFRONT 0; key MESSAGEFONTSIZE 10
    key USERLISTFONT 0; key STARTCLEARUSERCACHE 0; key RESETPORTS 0; key ENTERSEND 1
    key HIDEENTERSENDTIP 0; key WAVEFILE ""; key WINPOSX 1500; key WINPOSY 1200; key AUTOCHECKUSERS 0
    printf 'End\r\n'
} > "$app/settings.txt"
printf '[PC2\\BOB]=BOB\r\n[PC3\\CAROL]=CAROL\r\n' > "$app/users.txt"
ip netns exec "$ns_a" env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim" >"$work/tavixim.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do xdotool search --onlyvisible --name '^Tavix - ' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

# Datagrams from the other desktops (text in Windows-1252, as hex).
hex() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n'; }
datagrams() {
    { echo "new s"; echo "bind s 4112"
      for d in "$@"; do echo "send s 255.255.255.255 4111 $(hex "$d")"; done
      echo "quit"; } | ip netns exec "$ns_b" "$peer" >/dev/null
}
# The newest window whose title matches, moved to a place of its own.
window() {
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window '$1'" >&2; cat "$work/tavixim.log" >&2; exit 1; }
    xdotool windowmove "$id" "$2" "$3"
    sleep 0.5
    echo "$id"
}
shot() { import -display "$display" -window "$1" -frame "$out/$2.png"; }

long=$(printf 'Maximilian%.0s' $(seq 30))
datagrams '**-[PC2\BOB]=BOB' '**-[PC3\CAROL]=CAROL' "**-[PC4\\MAX]=$long"
sleep 1

# A thread: Bob asked, Alice answered, Bob wrote again. Alice starts typing her answer.
datagrams $'[PC2\\BOB][PC1\\ALICE]BOB> Lunch at noon?\r\nALICE> Good idea. Where shall we go?\r\nBOB> The caf\xc3\xa9 on the corner has a new menu. <b>Soup</b> & salad for 5 \xe2\x82\xac.'
thread=$(window '^Bob Msg' 40 40)
xdotool type --window "$thread" --delay 5 "Sounds good, see you there."
sleep 0.5
shot "$thread" message-window-thread

# A message to all: "(Sent to ALL)" and "Reply to All".
datagrams $'[PC3\\CAROL][ALL]CAROL> Cake in the kitchen on the second floor!'
toall=$(window '^Carol Msg' 440 40)
shot "$toall" message-window-to-all

# A sender with a very long name: the window keeps its size, the name is cut short.
datagrams $'[PC4\\MAX][PC1\\ALICE]'"${long^^}"$'> Hello from a very long name.'
longwin=$(window '^Maximilian' 840 40)
shot "$longwin" message-window-long-name

# The log window, from the main window's Tools menu.
main=$(xdotool search --onlyvisible --name '^Tavix - ' | head -1)
xdotool windowmove "$main" 40 560
sleep 0.5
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
