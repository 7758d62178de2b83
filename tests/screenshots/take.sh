#!/usr/bin/env bash
# Screenshots of the client as a user sees it: under Xvfb with a window manager (openbox) and a
# tray host (trayer), tavixim runs in a private network namespace, a second namespace sends it a
# message, and the screen is saved as PNG files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   DISPLAY_NUMBER=N tests/screenshots/take.sh     (the X display to use)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
bin=$top/build/bin
peer=$top/build/tests/tavix_netpeer
[ -x "$bin/tavixim" ] && [ -x "$peer" ] || { echo "build first: ./dev build" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

. "$(dirname "$0")/desktop.sh"
desktop_packages xvfb openbox trayer imagemagick x11-utils x11-xserver-utils

mkdir -p "$out"
work=$(mktemp -d)
ns_a=tvxshot-$$-a ns_b=tvxshot-$$-b
trap desktop_cleanup EXIT

# Two desktops joined by one link; nothing touches the machine's own network.
desktop_netns "$ns_a" "$ns_b" 10.78.0

# The desktop: screen, window manager, tray host.
desktop_screen ":${DISPLAY_NUMBER:-$((50 + $$ % 40))}"
display=$DISPLAY
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 --transparent false \
    --tint 0x303030 >/dev/null 2>&1 & pids+=($!)
sleep 1

# The client, installed in a folder of its own with a settings file (no first-run prompt).
desktop_install "$bin"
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
desktop_client "$ns_a"
sleep 3

# The other desktops announce themselves and BOB writes.
{
    echo "new s"; echo "bind s 4112"
    echo "send s 255.255.255.255 4111 $(hex '**-[PC2\BOB]=BOB')"
    echo "send s 255.255.255.255 4111 $(hex '**-[PC3\CAROL]=CAROL')"
    echo "quit"
} | ip netns exec "$ns_b" "$peer" >/dev/null
sleep 1
import -display "$display" -window root "$out/main-window.png"

{
    echo "new s"; echo "bind s 4112"
    echo "send s 255.255.255.255 4111 $(hex $'[PC2\\BOB][PC1\\ALICE]BOB> Lunch at noon? The caf\xc3\xa9 on the corner has a new menu.')"
    echo "quit"
} | ip netns exec "$ns_b" "$peer" >/dev/null
sleep 2
import -display "$display" -window root "$out/message-window.png"
import -display "$display" -window root -crop 160x40+864+728 "$out/tray-icon.png"
echo "screenshots in $out:"
ls -1 "$out"
