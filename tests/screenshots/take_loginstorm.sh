#!/usr/bin/env bash
# The client's user list after a morning login: tavixim runs under Xvfb in a private network
# namespace while a second namespace plays thirty desktops starting together (two queries each and
# repeated replies). Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_loginstorm.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
ns_a=tvxstorm-$$-a ns_b=tvxstorm-$$-b
display=:${TAVIX_SHOT_DISPLAY:-$((130 + $$ % 10))}
subnet=10.79.0
users_txt=''
source "$top/tests/screenshots/desktop.sh"

# Thirty desktops start within a moment: each sends two queries and answers several times.
hex() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n'; }
names=(ANN BEN CARA DAN EVA FINN GIL HANA IVO JADE KAI LENA MAX NORA OTTO PIA QUIN ROSA SAM TEA
       UDO VERA WIM XENA YARA ZOE ARLO BEA CY DORA)
{
    echo "new s"; echo "bind s 4112"
    for i in "${!names[@]}"; do
        n=${names[$i]}
        echo "send s 255.255.255.255 4111 $(hex "***[PC$((i + 2))\\$n]=$n")"
        echo "send s 255.255.255.255 4111 $(hex "***[PC$((i + 2))\\$n]=$n")"
    done
    for round in 1 2 3; do
        for i in "${!names[@]}"; do
            n=${names[$i]}
            echo "send s 255.255.255.255 4111 $(hex "**-[PC$((i + 2))\\$n]=$n")"
        done
    done
    echo "quit"
} | ip netns exec "$ns_b" "$peer" >/dev/null
sleep 20
import -display "$display" -window root "$out/login-storm.png"
echo "screenshot in $out/login-storm.png"
