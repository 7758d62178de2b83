#!/usr/bin/env bash
# Screenshots of the groups tab and the groups window when nothing or one row is highlighted, as
# a user sees them: under Xvfb with a window manager, tavixim runs in a private network namespace
# knowing BOB but not CAROL, a member of SALES; a second namespace announces BOB, later CAROL. The
# lists are used with the mouse (clicks, Ctrl+clicks, a click on blank space, a double press of
# "<") and the keys, and a message sent to FRIENDS is recalled from the history after FRIENDS
# was deleted. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_groupschosen.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER]
#   (defaults: build/screenshots, a display from :160 to :169; TAVIX_SCREEN_DISPLAY=:N overrides it)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:${2:-$((160 + $$ % 10))}
. "$top/tests/screenshots/desktop.sh"
desktop_open "${1:-$top/build/screenshots}"

# The client knows BOB only; SALES's member CAROL is not known yet.
crlf '[PC2\BOB]=BOB' > "$app/users.txt"
{ group_names ACCOUNTING FRIENDS SALES
  crlf '[Group01member]=[PC2\BOB]' '[Group02member]=[PC2\BOB]' '[Group03member]=[PC3\CAROL]'; } > "$app/groups.txt"
desktop_run
sleep 3
datagrams '**-[PC2\BOB]=BOB'
sleep 1

main=$(xdotool search --sync --name '^Tavix Instant Messaging' | head -1)
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }
ctrlclick() { xdotool mousemove "$1" "$2" keydown ctrl click 1 keyup ctrl; sleep 1; }
shot() { import -display "$display" -window root "$out/$1.png"; }

main_shot() { import -display "$display" -window root -crop 560x380+94+74 "$out/$1.png"; }

# The main window's client area sits at 100,80: the groups tab's rows at y 170, 186 and 202, blank
# space below them, the compose box and Send to their right; the history window docks below.
row_x=144 accounting=170 friends=186 sales=202 blank_y=274
compose() { click 394 184; xdotool type --delay 30 "$1"; sleep 0.5; }
send() { click 584 242; }

# The groups tab before any group is chosen: a message typed, the focus passed back through the
# group list by Shift+Tab (ACCOUNTING becomes current, nothing is highlighted), Send by the mouse:
# nothing is sent, the text stays.
click $((100 + 105)) $((80 + 70))
compose "for nobody"
xdotool key shift+Tab
sleep 0.5
main_shot groups-tab-shift-tab
send
main_shot groups-tab-shift-tab-send
click 310 242   # Clear

# SALES chosen with one click, then its highlight taken off with a Ctrl+click; a typed message
# and Send: nothing is sent, the text stays.
click $row_x $sales
main_shot groups-tab-sales-chosen
ctrlclick $row_x $sales
compose "for nobody"
send
main_shot groups-tab-ctrl-click-send
# The same after a click on the blank space below the groups.
click $row_x $sales
click $row_x $blank_y
send
main_shot groups-tab-blank-click-send

# CAROL's desktop starts: she announces herself.
datagrams '**-[PC3\CAROL]=CAROL'
sleep 1

# Groups: the Tools menu of the "Settings" button, "Configure Groups".
groups_window() { desktop_groups_window 442 113; }
groups_shot() {
    import -display "$display" -window root -crop "$((WIDTH + 40))x$((HEIGHT + 60))+$((X - 20))+$((Y - 40))" "$out/$1.png"
}
# In the groups window (its shot taken from 20,40 before its corner): the group rows at y 55, 68
# and 81 of the shot, the member list and the available users beside them.
gx() { echo $((X - 20 + $1)); }
gy() { echo $((Y - 40 + $1)); }
gclick() { click "$(gx "$1")" "$(gy "$2")"; }

# SALES chosen: CAROL, learned since the start, is its member (no longer "not found").
groups_window
gclick 160 81
groups_shot groups-window-sales-carol-learned
# Its highlight taken off by a Ctrl+click: no member list, Change Name, Delete Group, "<" and ">"
# off, every listed user available.
xdotool mousemove "$(gx 160)" "$(gy 81)" keydown ctrl click 1 keyup ctrl
sleep 1
groups_shot groups-window-ctrl-click-none
# SALES again, BOB among the available users, "<" double-clicked: BOB joins, nobody else.
gclick 160 81
gclick 390 68
xdotool mousemove "$(gx 340)" "$(gy 70)" click --repeat 2 --delay 80 1
sleep 1
groups_shot groups-window-double-press
# A click on the blank space below the groups: the same state as the Ctrl+click.
gclick 160 180
groups_shot groups-window-blank-click
# Cancel: nothing kept.
gclick 69 232

# A message to FRIENDS from the groups tab; then FRIENDS deleted, PROJ X made, saved.
click $((100 + 105)) $((80 + 70))
click $row_x $friends
click 310 242   # Clear: the text kept from the sends that sent nothing
compose "see you at ten"
send
groups_window
gclick 160 68
gclick 69 162
gclick 69 102
xdotool search --sync --name '^Add Group$' >/dev/null
sleep 0.5
xdotool type --delay 30 "proj x"
xdotool key Return
sleep 1
groups_shot groups-window-proj-x
gclick 431 232

# The row recalled from the history by a double click: FRIENDS is gone, no group is highlighted
# (PROJ X, now in its place, is not), and the status line says so.
click 364 113
xdotool search --sync --name '^Tavix History$' >/dev/null
sleep 1
xdotool mousemove 250 518 click --repeat 2 --delay 80 1
sleep 1
import -display "$display" -window root -crop 560x680+94+74 "$out/groups-tab-recall-group-gone.png"
echo "screenshots in $out:"
ls -1 "$out"
