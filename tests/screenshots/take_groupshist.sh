#!/usr/bin/env bash
# Screenshots of the groups window (as opened, and after one click on a group) and of the history
# window docked under the main window (with its Clear question), as a user sees them: under Xvfb
# with a window manager, tavixim runs in a private network namespace with a groups file and a
# history file, a second namespace announces two users, and the windows are opened with the mouse
# and keys. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_groupshist.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER]
#   (defaults: build/screenshots, a display from :150 to :159; TAVIX_SCREEN_DISPLAY=:N overrides it)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:${2:-$((150 + $$ % 10))}
. "$top/tests/screenshots/desktop.sh"
desktop_open "${1:-$top/build/screenshots}"

# The client in a folder of its own: settings (no first-run prompt), users, groups and history.
crlf '[PC2\BOB]=BOB' '[PC3\CAROL]=CAROL' '[PC4\DAVE]=DAVE' '[PC5\EVE]=EVE' > "$app/users.txt"
{ group_names ACCOUNTING FRIENDS 'SALES, EAST'
  crlf '[Group01member]=[PC2\BOB]' '[Group01member]=[PC4\DAVE]' '[Group01member]=[PC9\GONE]' \
       '[Group02member]=[PC3\CAROL]'; } > "$app/groups.txt"
{
    crlf ' 4 ' '0,1,1'
    crlf '"20261217090100","12/17/26 09:01 am","To","Bob","","Are we still on for the review at ten?","","0","0",""'
    crlf '"20261217090300","12/17/26 09:03 am","From","Bob","BOB>","BOB> Yes, room 2.","[PC1\ALICE]","","","Bob Msg 09:03 am"'
    crlf '"20261217091000","12/17/26 09:10 am","Replied to","Carol","CAROL>","CAROL> Lunch at noon?","Carol","Sounds good","","Carol Msg 09:10 am"'
    crlf '"20261217091500","12/17/26 09:15 am","From","Dave","DAVE>","DAVE> The build is green again.","[ALL]","","","Dave Msg 09:15 am"'
    crlf '--END--' ''
} > "$app/hist.dat"
desktop_run
sleep 3

# The other desktops announce themselves.
datagrams '**-[PC2\BOB]=BOB' '**-[PC3\CAROL]=CAROL' '**-[PC4\DAVE]=DAVE'
sleep 1

# The main window sits at 100,80 (1500 x 1200 twips); its buttons are placed in twips / 15.
main=$(xdotool search --sync --name '^Tavix Instant Messaging' | head -1)
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }

# History: the main window's "History" button (3420, 375 twips).
click $((100 + 3420 / 15 + 20)) $((80 + 375 / 15 + 8))
xdotool search --sync --name '^Tavix History$' >/dev/null
# The answered message from CAROL is the one shown.
hist=$(xdotool search --name '^Tavix History$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$hist")"
click $((X + 60)) $((Y + 72))
import -display "$display" -window root "$out/history-window.png"

# Options, Clear: the question stands on the history window, its title whole; answered No.
xdotool mousemove --window "$hist" 46 17 click 1
sleep 1
xdotool key Down Down Down Down Return
xdotool search --sync --name '^Clear History$' >/dev/null
sleep 1
import -display "$display" -window root "$out/history-clear-question.png"
xdotool key Escape
sleep 1

# Groups: the Tools menu of the "Settings" button (4605, 375 twips), "Configure Groups".
desktop_groups_window $((100 + 4605 / 15 + 20)) $((80 + 375 / 15 + 8))
import -display "$display" -window root -crop "$((WIDTH + 40))x$((HEIGHT + 60))+$((X - 20))+$((Y - 40))" \
    "$out/groups-window.png"

# One click on FRIENDS, the second row of the group list (the list's left side at 1590 twips in
# the window, the row 28 pixels below the top the window manager gives): its member CAROL is
# shown, and she is no longer among the available users.
click $((X + 1590 / 15 + 30)) $((Y + 28))
import -display "$display" -window root -crop "$((WIDTH + 40))x$((HEIGHT + 60))+$((X - 20))+$((Y - 40))" \
    "$out/groups-window-friends.png"

# Cancel, then the main window's groups tab, which lists the same groups.
xdotool key Escape
sleep 1
click $((100 + 105)) $((80 + 70))
import -display "$display" -window root -crop 560x380+94+74 "$out/groups-tab.png"
echo "screenshots in $out:"
ls -1 "$out"
