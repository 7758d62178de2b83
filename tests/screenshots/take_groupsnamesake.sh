#!/usr/bin/env bash
# Screenshots of the groups window and the groups tab when two users share the display name CAROL
# and ACCOUNTING holds the second of them, as a user sees them: under Xvfb with a window manager,
# tavixim runs in a private network namespace; a second namespace announces both CAROLs and
# listens on the clients' port. ACCOUNTING is chosen with the mouse in the groups window (its
# member CAROL, the other CAROL available) and on the groups tab, where a message is typed and sent;
# the datagrams the second namespace heard are written beside the screenshots. Needs root
# (namespaces); installs what it needs.
#
#   tests/screenshots/take_groupsnamesake.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER]
#   (defaults: build/screenshots, a display from :170 to :179; TAVIX_SCREEN_DISPLAY=:N overrides it)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:${2:-$((170 + $$ % 10))}
. "$top/tests/screenshots/desktop.sh"
desktop_open "${1:-$top/build/screenshots}"

# Two users called CAROL; ACCOUNTING's one member is the second, on PC7.
crlf '[PC3\CAROL]=CAROL' '[PC7\CAROL2]=CAROL' > "$app/users.txt"
{ group_names ACCOUNTING FRIENDS SALES
  crlf '[Group01member]=[PC7\CAROL2]'; } > "$app/groups.txt"
desktop_run
sleep 3
datagrams '**-[PC3\CAROL]=CAROL' '**-[PC7\CAROL2]=CAROL'
sleep 1

# The second namespace listens on the clients' port from now on.
mkfifo "$work/peer.in"
ip netns exec "$ns_b" "$peer" < "$work/peer.in" > "$work/peer.out" 2>&1 & pids+=($!)
exec 3> "$work/peer.in"
echo "new l" >&3
echo "bind l 4111" >&3

main=$(xdotool search --sync --name '^Tavix Instant Messaging' | head -1)
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }
main_shot() { import -display "$display" -window root -crop 560x380+94+74 "$out/$1.png"; }

# The groups window from the Tools menu; ACCOUNTING (its first row) clicked: its member CAROL
# beside it, the other CAROL among the available users. Closed with Cancel.
desktop_groups_window 442 113
gx() { echo $((X - 20 + $1)); }
gy() { echo $((Y - 40 + $1)); }
click "$(gx 160)" "$(gy 55)"
import -display "$display" -window root -crop "$((WIDTH + 40))x$((HEIGHT + 60))+$((X - 20))+$((Y - 40))" \
    "$out/groups-window-namesake.png"
click "$(gx 69)" "$(gy 232)"

# The groups tab, ACCOUNTING clicked, a message typed and sent with the Send button.
click $((100 + 105)) $((80 + 70))
click 144 170
click 394 184
xdotool type --delay 30 "month end"
sleep 0.5
main_shot groups-tab-namesake-typed
click 584 242
sleep 1
main_shot groups-tab-namesake-sent

# What the second namespace heard, presence datagrams left out: sender, receiver and text.
echo "wait l 100 3000" >&3
echo "takeall l" >&3
echo "quit" >&3
exec 3>&-
sleep 4
grep '^data ' "$work/peer.out" | while read -r _ _ bytes; do
    python3 -c 'import sys; print(bytes.fromhex(sys.argv[1]).decode("cp1252"))' "$bytes"
done | grep -v '^\*\*\*\|^\*\*-' > "$out/groups-namesake-datagrams.txt" || true
echo "screenshots in $out:"
ls -1 "$out"
cat "$out/groups-namesake-datagrams.txt"
