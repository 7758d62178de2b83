#!/usr/bin/env bash
# The client's user list after a morning login: tavixim runs under Xvfb in a private network
# namespace while a second namespace plays thirty desktops starting together (two queries each and
# repeated replies); then its groups tab with all ten groups. Needs root (namespaces); installs
# what it needs.
#
#   tests/screenshots/take_loginstorm.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   TAVIX_SHOT_FONT="MESSAGEFONTSIZE USERLISTFONT" (e.g. "16 1") shoots the lists at those
#   settings (default "10 0"), into login-storm-16-1.png and login-storm-groups-16-1.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:$((130 + $$ % 10))
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
desktop_start 1024x768
desktop_install
: > "$app/users.txt"
read -r size small <<< "${TAVIX_SHOT_FONT:-10 0}"
suffix=$([ "$size $small" = "10 0" ] || echo "-$size-$small")
sed -i -e "s/^\(\[MESSAGEFONTSIZE *\]=\).*/\1$size\r/" -e "s/^\(\[USERLISTFONT *\]=\).*/\1$small\r/" "$app/settings.txt"
for g in 01:ACCOUNTING 02:FRIENDS 03:SALES 04:SUPPORT 05:MARKETING 06:BOARD 07:LAB 08:NIGHT\ SHIFT \
         09:FRONT\ DESK 10:WAREHOUSE; do
    printf '[Group%sname  ]=%s\r\n' "${g%%:*}" "${g#*:}"
done > "$app/groups.txt"
desktop_run
sleep 3

# Thirty desktops start within a moment: each sends two queries and answers several times.
names=(ANN BEN CARA DAN EVA FINN GIL HANA IVO JADE KAI LENA MAX NORA OTTO PIA QUIN ROSA SAM TEA
       UDO VERA WIM XENA YARA ZOE ARLO BEA CY DORA)
storm=()
for i in "${!names[@]}"; do
    n=${names[$i]}
    storm+=("***[PC$((i + 2))\\$n]=$n" "***[PC$((i + 2))\\$n]=$n")
done
for round in 1 2 3; do
    for i in "${!names[@]}"; do
        n=${names[$i]}
        storm+=("**-[PC$((i + 2))\\$n]=$n")
    done
done
datagrams "${storm[@]}"
sleep 20
import -display "$display" -window root "$out/login-storm$suffix.png"

# The groups tab (the main window stands at 100, 80 on the screen).
xdotool mousemove 205 150 click 1
sleep 1
import -display "$display" -window root "$out/login-storm-groups$suffix.png"
echo "screenshots in $out: login-storm$suffix.png login-storm-groups$suffix.png"
