#!/usr/bin/env bash
# The accessibility test: the four programs on an Xvfb display and a session bus of their own,
# inside a network namespace made for the test (the client and the chat program broadcast at
# start; their datagrams end on a link of its own there), driven over the accessibility bus by
# driver.py. The namespace needs root: without it the test is skipped (77), unless
# TAVIX_REQUIRE_NETNS is set.
#
#   tests/atspi/run.sh BIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3   # Debian's, with the packages' bindings (not a python of a user's own)

if [ "${1:-}" != --inside ]; then
    bin=$(cd "$1" && pwd)
    if [ "$(id -u)" -ne 0 ]; then
        [ -z "${TAVIX_REQUIRE_NETNS:-}" ] || { echo "needs root for its network namespace" >&2; exit 1; }
        echo "skipped: needs root for its network namespace"
        exit 77
    fi
    for tool in Xvfb dbus-run-session unshare ip; do
        command -v "$tool" >/dev/null || { echo "missing: $tool (./dev installs it)" >&2; exit 1; }
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "missing: at-spi2-core (./dev installs it)" >&2; exit 1; }
    "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        { echo "missing: gir1.2-atspi-2.0 (./dev installs it)" >&2; exit 1; }
    exec unshare -n -- "$0" --inside "$bin"
fi

bin=$2
ip link set lo up
ip link add tvx0 type veth peer name tvx1
ip addr add 10.201.0.1/24 dev tvx0
ip link set tvx0 up
ip link set tvx1 up
ip route add default dev tvx0

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: a free number from 200 to 299, tried from a random start.
start=$((RANDOM % 100))
for i in $(seq 0 99); do
    n=$((200 + (start + i) % 100))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -S "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start on :$n" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$n"

status=0
dbus-run-session -- "$python" "$here/driver.py" "$bin" "$work" || status=$?
if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log; do echo "---- $(basename "$log")"; tail -20 "$log"; done
fi
exit "$status"
