#!/usr/bin/env bash
# Screenshots of the client as a user sees it: under Xvfb with a window manager (openbox) and a
# tray host (trayer), tavixim runs in a private network namespace, a second namespace sends it a
# message, and the screen is saved as PNG files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:$((50 + $$ % 40))
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox trayer imagemagick x11-utils x11-xserver-utils
desktop_start 1024x768
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 --transparent false \
    --tint 0x303030 >/dev/null 2>&1 & pids+=($!)
sleep 1
desktop_client
sleep 3

# The other desktops announce themselves and BOB writes.
datagrams '**-[PC2\BOB]=BOB' '**-[PC3\CAROL]=CAROL'
sleep 1
import -display "$display" -window root "$out/main-window.png"

datagrams $'[PC2\\BOB][PC1\\ALICE]BOB> Lunch at noon? The caf\xc3\xa9 on the corner has a new menu.'
sleep 2
import -display "$display" -window root "$out/message-window.png"
import -display "$display" -window root -crop 160x40+864+728 "$out/tray-icon.png"
echo "screenshots in $out:"
ls -1 "$out"
