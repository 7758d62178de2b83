#!/usr/bin/env bash
# The client's user list after a morning login: tavixim runs under Xvfb in a private network
# namespace while a second namespace plays thirty desktops starting together (two queries each and
# repeated replies). Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_loginstorm.sh [OUTPUT_FOLDER]      (default: build/screenshots)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$top/build/screenshots}
bin=$top/build/bin
peer=$top/build/tests/tavix_netpeer
[ -x "$bin/tavixim" ] && [ -x "$peer" ] || { echo "build first: ./dev build" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }

need=()
for p in xvfb openbox trayer imagemagick x11-utils x11-xserver-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

mkdir -p "$out"
work=$(mktemp -d)
ns_a=tvxstorm-$$-a ns_b=tvxstorm-$$-b
display=:${TAVIX_SHOT_DISPLAY:-$((130 + $$ % 10))}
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
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "$([ "$ns" = "$ns_a" ] && echo veth0 || echo veth1)" up
    ip -n "$ns" route add default dev "$([ "$ns" = "$ns_a" ] && echo veth0 || echo veth1)"
done

# The desktop: screen, window manager, tray host.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
xsetroot -solid '#3a6ea5' 2>/dev/null || true
openbox >/dev/null 2>&1 & pids+=($!)
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 --transparent false \
    --tint 0x303030 >/dev/null 2>&1 & pids+=($!)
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
: > "$app/users.txt"
ip netns exec "$ns_a" env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim" >"$work/tavixim.log" 2>&1 &
pids+=($!)
sleep 3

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
