#!/usr/bin/env bash
# The client's user list after a morning login: tavixim runs under Xvfb in a private network
# namespace while a second namespace plays thirty desktops starting together (two queries each and
# repeated replies). Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_loginstorm.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:$((130 + $$ % 10))
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils
desktop_start 1024x768
desktop_install
: > "$app/users.txt"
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
import -display "$display" -window root "$out/login-storm.png"
echo "screenshot in $out/login-storm.png"
