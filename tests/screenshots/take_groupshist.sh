#!/usr/bin/env bash
# Screenshots of the groups window and of the history window docked under the main window, as a
# user sees them: under Xvfb with a window manager, tavixim runs in a private network namespace
# with a groups file and a history file, a second namespace announces two users, and the windows
# are opened with the mouse and keys. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_groupshist.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER]
#   (defaults: build/screenshots, a display from :150 to :159)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
bin=$top/build/bin
peer=$top/build/tests/tavix_netpeer
[ -x "$bin/tavixim" ] && [ -x "$peer" ] || { echo "build first: ./dev build" >&2; exit 2; }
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
ns_a=tvxgh-$$-a ns_b=tvxgh-$$-b
display=:${2:-$((150 + $$ % 10))}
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
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
xsetroot -solid '#3a6ea5' 2>/dev/null || true
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

# The client in a folder of its own: settings (no first-run prompt), users, groups and history.
app=$work/app
mkdir -p "$app/logs" "$work/home"
cp -a "$bin"/. "$app"/
crlf() { printf '%s\r\n' "$@"; }
key() { printf '[%-20s]=%s\r\n' "$1" "$2"; }
{
    crlf 'Tavix Instant Messaging v1.5.3' 'Settings file'
    key "MY NAME" "ALICE"; key LISTENINGPORT 4111; key SENDINGPORT 4112; key PLAYSOUND 0
    key REPLYTOALL 0; key SHOWOWN 0; key AUTORESPONSEMSG "I'm away from my desk"
    key AUTORESPONSEMSG1 "I'm out of the office"; key AUTORESPONSEMSG2 "I'm in a meeting"
    key AUTORESPONSEMSG3 ""; key AUTORESPONSEFORWARD 1; key AUTORESPONSEALLOW 1; key SHOWMEINLIST 1
    key STARTWITHWINDOWS 0; key MINIMIZEONSTART 0; key KEEPINFRONT 0; key MESSAGEFONTSIZE 10
    key USERLISTFONT 0; key STARTCLEARUSERCACHE 0; key RESETPORTS 0; key ENTERSEND 1
    key HIDEENTERSENDTIP 0; key WAVEFILE ""; key WINPOSX 1500; key WINPOSY 1200; key AUTOCHECKUSERS 0
    crlf End
} > "$app/settings.txt"
crlf '[PC2\BOB]=BOB' '[PC3\CAROL]=CAROL' '[PC4\DAVE]=DAVE' '[PC5\EVE]=EVE' > "$app/users.txt"
crlf '[Group01name  ]=ACCOUNTING' '[Group02name  ]=FRIENDS' '[Group03name  ]=SALES, EAST' \
     '[Group04name  ]=' '[Group05name  ]=' '[Group06name  ]=' '[Group07name  ]=' '[Group08name  ]=' \
     '[Group09name  ]=' '[Group10name  ]=' \
     '[Group01member]=[PC2\BOB]' '[Group01member]=[PC4\DAVE]' '[Group01member]=[PC9\GONE]' \
     '[Group02member]=[PC3\CAROL]' > "$app/groups.txt"
{
    crlf ' 4 ' '0,1,1'
    crlf '"20261217090100","12/17/26 09:01 am","To","Bob","","Are we still on for the review at ten?","","0","0",""'
    crlf '"20261217090300","12/17/26 09:03 am","From","Bob","BOB>","BOB> Yes, room 2.","[PC1\ALICE]","","","Bob Msg 09:03 am"'
    crlf '"20261217091000","12/17/26 09:10 am","Replied to","Carol","CAROL>","CAROL> Lunch at noon?","Carol","Sounds good","","Carol Msg 09:10 am"'
    crlf '"20261217091500","12/17/26 09:15 am","From","Dave","DAVE>","DAVE> The build is green again.","[ALL]","","","Dave Msg 09:15 am"'
    crlf '--END--' ''
} > "$app/hist.dat"
ip netns exec "$ns_a" env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim" >"$work/tavixim.log" 2>&1 &
pids+=($!)
sleep 3

# The other desktops announce themselves.
hex() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n'; }
{
    echo "new s"; echo "bind s 4112"
    for u in 'PC2\BOB]=BOB' 'PC3\CAROL]=CAROL' 'PC4\DAVE]=DAVE'; do
        echo "send s 255.255.255.255 4111 $(hex "**-[$u")"
    done
    echo "quit"
} | ip netns exec "$ns_b" "$peer" >/dev/null
sleep 1

# The main window sits at 100,80 (1500 x 1200 twips); its buttons are placed in twips / 15.
main=$(xdotool search --sync --name '^Tavix Instant Messaging' | head -1)
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }

# History: the main window's "History" button (3420, 375 twips).
click $((100 + 3420 / 15 + 20)) $((80 + 375 / 15 + 8))
xdotool search --sync --name '^Tavix History$' >/dev/null
# The answered message from CAROL is the one shown.
hist=$(xdotool search --name '^Tavix History$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$hist")"
click $((X + 60)) $((Y + 72))
import -display "$display" -window root "$out/history-window.png"

# Groups: the Tools menu of the "Settings" button (4605, 375 twips), "Configure Groups".
xdotool windowactivate --sync "$main" 2>/dev/null || true
click $((100 + 4605 / 15 + 20)) $((80 + 375 / 15 + 8))
xdotool key Down Down Down Return
sleep 1
groups=$(xdotool search --sync --name 'Configure Groups$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$groups")"
import -display "$display" -window root -crop "$((WIDTH + 40))x$((HEIGHT + 60))+$((X - 20))+$((Y - 40))" \
    "$out/groups-window.png"

# Cancel, then the main window's groups tab, which lists the same groups.
xdotool key Escape
sleep 1
click $((100 + 105)) $((80 + 70))
import -display "$display" -window root -crop 560x380+94+74 "$out/groups-tab.png"
echo "screenshots in $out:"
ls -1 "$out"
