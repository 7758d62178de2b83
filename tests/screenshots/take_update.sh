#!/usr/bin/env bash
# A screenshot of the update offer as a user sees it: under Xvfb (1280x1024) with a window manager
# (openbox), tavixim checks for updates ("Tools" -> "Check for Updates") against a web server on
# the loopback of a network namespace of its own, whose what's-new page holds 100 short lines.
# Nothing leaves the namespace. Needs root (the namespace); installs what it needs.
#
#   tests/screenshots/take_update.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   DISPLAY_NUMBER=143 tests/screenshots/take_update.sh   (the X display to use, default 143)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${TAVIX_SHOT_NETNS:-}" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)" >&2; exit 2; }
    TAVIX_SHOT_NETNS=1 exec unshare -n "$0" "$@"
fi
# The loopback for the web server, and a link whose two ends both stay in this namespace, so
# that the client's broadcasts have a route and go nowhere.
ip link set lo up
ip link add veth0 type veth peer name veth1
ip addr add 10.78.0.1/24 dev veth0
ip link set veth0 up
ip link set veth1 up
ip route add default dev veth0
display=":${DISPLAY_NUMBER:-143}"
namespaces=0
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool python3
desktop_start 1280x1024
sleep 1
desktop_install

# The pages: a newer version and 100 short lines of news (1.5 KB, "~" a line break).
web=$work/web
mkdir -p "$web"
printf '1.6.0\r\n' > "$web/version.txt"
for i in $(seq -w 1 100); do printf 'Fixed item %s~' "$i"; done > "$web/whatsnew.txt"
python3 -m http.server 8080 --bind 127.0.0.1 --directory "$web" >"$work/web.log" 2>&1 & pids+=($!)
mkdir -p "$work/home/.config/tavix"
{ printf '[DRELMO]\n'
  for k in VersionPage:version.txt WhatsNewPage:whatsnew.txt Setup:tavixsetup.exe; do
      printf 'Tavix%%20IM\\%sAddress=http://127.0.0.1:8080/%s\n' "${k%%:*}" "${k#*:}"
  done; } > "$work/home/.config/tavix/appsettings.ini"
for _ in $(seq 50); do python3 -c 'import urllib.request; urllib.request.urlopen("http://127.0.0.1:8080/version.txt")' \
    2>/dev/null && break; sleep 0.1; done

desktop_spawn "" "$work/home" "$work/tavixim.log" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim"
main=$(desktop_main_window)
sleep 2

# Tools menu, "Check for Updates" (the fourth item).
xdotool mousemove --window "$main" 342 33 click 1
sleep 0.5
xdotool key Down Down Down Down Return
offer=
for _ in $(seq 100); do
    offer=$(xdotool search --onlyvisible --name '^Tavix Instant Messaging Updater$' 2>/dev/null | head -1) && [ -n "$offer" ] && break
    sleep 0.1
done
[ -n "$offer" ] || { import -display "$display" -window root "$out/update-failure.png"; echo "no offer (see $out/update-failure.png)" >&2; exit 1; }
sleep 1
xdotool getwindowgeometry "$offer"
import -display "$display" -window root "$out/update-offer.png"
echo "screenshot in $out/update-offer.png"
