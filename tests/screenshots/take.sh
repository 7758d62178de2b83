#!/usr/bin/env bash
# Screenshots of the client as a user sees it: under Xvfb with a window manager (openbox) and a
# tray host (trayer), tavixim runs in a private network namespace, a second namespace sends it a
# message, and the screen is saved as PNG files. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
ns_a=tvxshot-$$-a ns_b=tvxshot-$$-b
display=:${TAVIX_SHOT_DISPLAY:-$((50 + $$ % 40))}
subnet=10.78.0
users_txt='[PC2\\BOB]=BOB\r\n[PC3\\CAROL]=CAROL\r\n'
source "$top/tests/screenshots/desktop.sh"

# The other desktops announce themselves and BOB writes.
hex() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n'; }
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
