#!/usr/bin/env bash
# Screenshots of recalls from the history window, as a user sees them: under Xvfb with a window
# manager, tavixim runs in a private network namespace with a history file holding a message sent
# to DAVE (who has left since) and an automatic answer to a group message of BOB that carried no
# name; a second namespace announces BOB and CAROL and listens on the client port. With CAROL
# highlighted, the automatic answer's row is double-clicked, answered and sent (it reaches BOB
# alone: the datagrams the second desktop heard are written to recall-datagrams.txt); then the
# message to DAVE is double-clicked and sent. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_recall.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER]
#   (defaults: build/screenshots, a display from :170 to :179; TAVIX_SCREEN_DISPLAY=:N overrides it)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:${2:-$((170 + $$ % 10))}
. "$top/tests/screenshots/desktop.sh"
desktop_open "${1:-$top/build/screenshots}"

{
    crlf ' 2 ' '0,0,1'
    crlf '"20261218090100","12/18/26 09:01 am","To","Dave","","Are we still on for ten?","","0","1",""'
    crlf '"20261218091500","12/18/26 09:15 am","Auto Rep to","",""," hello team","[PC1\ALICE]","Out to lunch","[PC2\BOB]","Bob Msg 09:15 am"'
    crlf '--END--' ''
} > "$app/hist.dat"
desktop_run
sleep 3

# The second desktop listens on the client port from now on; what it heard is read at the end.
mkfifo "$work/listen.in"
ip netns exec "$ns_b" "$peer" < "$work/listen.in" > "$work/listen.out" 2>/dev/null &
listener=$!
pids+=($listener)
exec 7>"$work/listen.in"
echo "new l" >&7
echo "bind l 4111" >&7
sleep 0.5

datagrams '**-[PC2\BOB]=BOB' '**-[PC3\CAROL]=CAROL'
sleep 1

main=$(desktop_main_window)
click() { xdotool mousemove "$1" "$2" click 1; sleep 1; }
main_shot() { import -display "$display" -window root -crop 560x680+94+74 "$out/$1.png"; }
screen_shot() { import -display "$display" -window root "$out/$1.png"; }

# The main window's client area sits at 100,80: the users tab's rows at y 169 (Alice, shown as
# SHOWMEINLIST asks), 185 (Bob) and 201 (Carol), the compose box and Send to their right, the
# "History" button above; the history window docks below, its rows at y 517 and 532.
click 144 201   # Carol
click 364 113   # History
hist=$(xdotool search --sync --name '^Tavix History$' | head -1)
sleep 1
main_shot recall-history-carol-highlighted
dblclick() { xdotool mousemove 250 "$1" click --repeat 2 --delay 80 1; sleep 1; }

# The automatic answer's row (the second) double-clicked: the recall window shows Bob's message.
dblclick 532
recall=$(xdotool search --sync --name '^Bob Msg' | head -1)
screen_shot recall-window-auto-answer
# The reply box (97, 2745 twips) emptied with Ctrl+A and typed into; Send (3795, 3870 twips).
xdotool mousemove --window "$recall" 175 210 click 1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 30 "see you at two"
sleep 0.5
screen_shot recall-window-answer-typed
xdotool mousemove --window "$recall" 298 270 click 1
sleep 1
main_shot recall-answer-sent

# The message to DAVE double-clicked: its text back in the compose box, nobody highlighted, the
# status line says DAVE is not found; Send sends nothing and the text stays.
xdotool windowactivate --sync "$hist" 2>/dev/null || true
dblclick 517
main_shot recall-to-user-gone
click 584 242   # Send
main_shot recall-to-user-gone-send

# What the second desktop heard besides presence: the answer, to BOB alone.
echo "wait l 1000 2000" >&7
echo "takeall l" >&7
echo "quit" >&7
exec 7>&-
wait "$listener" || true
{ grep '^data ' "$work/listen.out" || true; } | while read -r _ from hexdata; do
    # CR LF written as the two characters \n, so that each datagram stays on one line.
    text=$(printf '%s' "$hexdata" | xxd -r -p | iconv -f WINDOWS-1252 -t UTF-8 | tr '\r\n' '\\n')
    case $text in '***'* | '**-'*) ;; *) printf '%s %s\n' "$from" "$text" ;; esac
done > "$out/recall-datagrams.txt"
echo "screenshots in $out:"
ls -1 "$out"
