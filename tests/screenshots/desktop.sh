# Sourced by the screenshot scripts: checks and installs what they need, then brings up two
# desktops joined by one link (namespaces $ns_a and $ns_b, nothing in the machine's own network),
# a screen with a window manager and a tray host on $display, and tavixim in $ns_a with a settings
# file (no first-run prompt) and the users file $users_txt. Expects: out, ns_a, ns_b, display,
# subnet (three bytes), users_txt. Leaves: top, bin, peer, work, pids; cleans up on exit.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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
ip -n "$ns_a" addr add $subnet.1/24 dev veth0
ip -n "$ns_b" addr add $subnet.2/24 dev veth1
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
printf '%b' "$users_txt" > "$app/users.txt"
ip netns exec "$ns_a" env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_RUNTIME_DIR="$work/home" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim" >"$work/tavixim.log" 2>&1 &
pids+=($!)
sleep 3

