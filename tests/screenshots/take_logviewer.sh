#!/usr/bin/env bash
# Screenshots of the log viewer as a user sees it: under Xvfb with a window manager (openbox),
# tavixlogviewer runs in a program folder of its own with a few of the client's logs; a search
# text is typed and "Search All files" clicked (xdotool), and the screen is saved as PNG files.
# The viewer does no networking, so it needs no network namespace. Installs what it needs.
#
#   tests/screenshots/take_logviewer.sh [OUTPUT_FOLDER [DISPLAY_NUMBER]]   (default: build/screenshots)
#   TAVIX_SCREEN_DISPLAY=:N picks the Xvfb display (default: a free one of :170 to :179)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# The display given, else a free one of :170 to :179.
display=${2:+:$2}
for n in $(seq 170 179); do
    [ -n "${TAVIX_SCREEN_DISPLAY:-}$display" ] && break
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "${TAVIX_SCREEN_DISPLAY:-}$display" ] || { echo "no free display in :170-:179" >&2; exit 2; }
. "$top/tests/screenshots/desktop.sh"
needs=bin/tavixlogviewer namespaces=0
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool

# The program folder: the viewer beside the client's settings file and its logs.
app=$work/app
mkdir -p "$app/logs" "$work/home"
cp "$bin/tavixlogviewer" "$app/"
printf 'Tavix Instant Messaging v1.5.3\r\nSettings file\r\n[MY NAME             ]=ALICE MORGAN\r\nEnd\r\n' \
    > "$app/settings.txt"
# entry STAMP KIND PARTY TEXT: a message entry as the client writes it.
entry() { printf '%s%-9s%s\t\r\n%s\r\n---\r\n' "$1" "$2" "$3" "$4"; }
event() { printf '%s%s\t\r\n---\r\n' "$1" "$2"; }
{
    event "03-06-26:08:55a:" "Tavix IM."
    entry "03-06-26:09:02a:" "Msg from " "BOB" "Morning! Are we still on for the design review?"
    entry "03-06-26:09:04a:" "Msg to" "BOB" "Yes, 10 o'clock in the small meeting room."
    entry "03-06-26:09:40a:" "Msg from " "CAROL" "The printer on the second floor is out of paper again."
} > "$app/logs/logtemp.txt"
{
    event "03-05-26:08:47a:" "Tavix IM."
    entry "03-05-26:11:58a:" "Msg from " "BOB" "Lunch at noon? The cafe on the corner has a new menu."
    entry "03-05-26:11:59a:" "Msg to" "BOB" "Sounds good, see you at the lift."
    entry "03-05-26:02:15p:" "Msg to" "ALL" "Reminder: the fire drill is at 3 pm today."
    entry "03-05-26:02:31p:" "Msg from " "DAVE" "Can you send me the figures for the third quarter?"
    entry "03-05-26:02:33p:" "Msg to" "DAVE" "Sent them by mail a minute ago."
    event "03-05-26:05:30p:" "Tavix IM Closed."
} > "$app/logs/log260305173012.txt"
{
    event "03-04-26:08:50a:" "Tavix IM."
    entry "03-04-26:10:12a:" "Msg from " "CAROL" "Who has the key to the store room?"
    entry "03-04-26:10:13a:" "Msg to" "CAROL" "Ask at reception, they keep a spare."
    entry "03-04-26:12:05p:" "Fwd to" "ERIN" "Lunch order for Friday: please add yours by noon tomorrow."
    entry "03-04-26:04:44p:" "Msg from " "BOB" "Lunch tomorrow at the new place?"
    event "03-04-26:05:12p:" "Tavix IM Closed."
} > "$app/logs/log260304171233.txt"
{
    event "02-27-26:09:01a:" "Tavix IM."
    entry "02-27-26:09:30a:" "Msg from " "ERIN" "Happy Friday everyone!"
    event "02-27-26:04:58p:" "Tavix IM Closed."
} > "$app/logs/log260227165844.txt"

desktop_start 800x600
sleep 1

desktop_spawn "" "$work/home" "$work/tavixlogviewer.log" USERPROFILE="$work/home" "$app/tavixlogviewer"
wid=
for _ in $(seq 100); do
    wid=$(xdotool search --name '^Log Viewer v' 2>/dev/null | head -1) && [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || { echo "the viewer's window did not appear" >&2; cat "$work/tavixlogviewer.log" >&2; exit 1; }
xdotool windowmove --sync "$wid" 90 30
sleep 1
import -display "$display" -window root "$out/logviewer-start.png"

# Controls in window coordinates (pixels): the list's second row, the search box and "Search All
# files". The second row's log is opened and the search text typed: its matches are marked.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.5; }
click 50 65
click 200 448
xdotool type --delay 60 'lunch'
sleep 1
import -display "$display" -window root "$out/logviewer-search.png"

# Search All begins at the shown row, then goes on to the next log that holds the text.
click 546 448
click 546 448
sleep 1
import -display "$display" -window root "$out/logviewer-search-all.png"
# No later log holds it: "Not Found " and the last row.
click 546 448
sleep 1
import -display "$display" -window root "$out/logviewer-not-found.png"

# Close ends the program.
viewer=${pids[-1]}
click 554 491
for _ in $(seq 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$viewer" 2>/dev/null; then echo "Close did not end the viewer" >&2; exit 1; fi

echo "screenshots in $out:"
ls -1 "$out" | grep '^logviewer-'
