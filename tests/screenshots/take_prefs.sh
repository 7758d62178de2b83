#!/usr/bin/env bash
# Screenshots of the preferences window as a user sees it: under Xvfb with a window manager
# (openbox), tavixim runs in a private network namespace, two other desktops announce themselves,
# the Tools menu opens "Change Settings", and every tab, the forward-to picker and the sound file
# dialog (with a path the code page cannot hold refused) are saved as PNG files; the sound file line
# of settings.txt is printed before and after Save. Needs root (namespaces); installs what it needs.
#
#   tests/screenshots/take_prefs.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   DISPLAY_NUMBER=141 tests/screenshots/take_prefs.sh   (the X display to use, default 141)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=":${DISPLAY_NUMBER:-141}"
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
desktop_start 1024x768
sleep 1

# The client, installed in a folder of its own (the transfer utility beside it) with a settings
# file (no first-run prompt) and a forward target.
desktop_install
{
    printf 'Tavix Instant Messaging v1.5.3\r\nSettings file\r\n'
    key "MY NAME" "ALICE"; key LISTENINGPORT 4111; key SENDINGPORT 4112; key PLAYSOUND 1
    key REPLYTOALL 1; key SHOWOWN 0; key AUTORESPONSEMSG "I'm away from my desk"
    key AUTORESPONSEMSG1 "I'm out of the office"; key AUTORESPONSEMSG2 "I'm in a meeting, back at 3"
    key AUTORESPONSEMSG3 "Forward to: Bob"; key AUTORESPONSEFORWARD 1; key AUTORESPONSEALLOW 1
    key SHOWMEINLIST 0; key STARTWITHWINDOWS 0; key MINIMIZEONSTART 0; key KEEPINFRONT 0
    key MESSAGEFONTSIZE 10; key USERLISTFONT 0; key STARTCLEARUSERCACHE 0; key RESETPORTS 0
    key ENTERSEND 1; key HIDEENTERSENDTIP 0; key WAVEFILE ""; key WINPOSX 300; key WINPOSY 300
    key AUTOCHECKUSERS 1
    printf 'End\r\n'
} > "$app/settings.txt"
# Quick buttons: the defaults, with an emergency button and a quoted comma.
{
    printf '"Call on 1","You have a call on line 1",0\r\n"Call on 2","You have a call on line 2",0\r\n'
    printf '"Spouse Calling","Your spouse is on the phone",1\r\n"Busy?","Are you busy?",1\r\n'
    printf '"EMERGENCY","Leave the building, now",1\r\n"Lunch?","What would you like for lunch?",0\r\n'
    printf '"Ready?","Are you ready?",0\r\n"Meeting Starting","The meeting is starting now.",0\r\n'
    printf '"X is here","? is here to see you.",0\r\n"Call Holding","You have a call holding",1\r\n'
    printf '"","",0\r\n"","",0\r\n"OK","OK",1\r\n"Take message","Please take a message",0\r\n'
    printf '"Get number","Get a phone number",0\r\n"Will call back","Tell them I will call back",1\r\n'
    printf '"At my desk","I'"'"'m at my desk",1\r\n"On a call","I'"'"'m on a call",1\r\n"Yes","Yes",1\r\n'
    printf '"No","No",1\r\n"Thanks","Thank you",1\r\n"","",0\r\n"","",0\r\n"","",0\r\n'
} > "$app/buttons.txt"
printf '[PC2\\BOB]=BOB\r\n[PC3\\CAROL]=CAROL\r\n' > "$app/users.txt"
desktop_run
main=$(desktop_main_window)
sleep 2

# The other desktops announce themselves (twice: the first may come before the client listens).
for _ in 1 2; do
    datagrams '**-[PC2\BOB]=BOB' '**-[PC3\CAROL]=CAROL' '**-[PC4\DAVE]=DAVE'
    sleep 1
done

failed() { import -display "$display" -window root "$out/prefs-failure.png"; echo "$1 (see $out/prefs-failure.png)" >&2; exit 1; }
# wait_for NAME: the id of the visible window of that exact title.
wait_for() {
    local id=
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

# Tools menu ("Settings" on the main window), first item "Change Settings".
xdotool mousemove --window "$main" 342 33 click 1
sleep 0.5
xdotool key Down Return
prefs=$(wait_for 'Tavix Instant Messaging - Settings')
[ -n "$prefs" ] || failed "the preferences window did not open"
sleep 1

# The first tab, then the others by the arrow key (the tab row has the focus).
shot() { import -display "$display" -window "$prefs" -frame "$out/$1.png"; }
xdotool mousemove --window "$prefs" 20 16 click 1
sleep 0.4
shot prefs-general
for name in send-buttons response-buttons auto-resp admin; do
    xdotool key Right
    sleep 0.4
    shot "prefs-$name"
done

# The forward-to picker from the Auto Resp tab's "Select ...", with one user chosen.
xdotool key Left
sleep 0.4
xdotool mousemove --window "$prefs" 372 207 click 1
picker=$(wait_for 'Forward to')
[ -n "$picker" ] || failed "the forward-to picker did not open"
sleep 0.5
xdotool mousemove --window "$picker" 60 40 click 1
sleep 0.3
import -display "$display" -window root "$out/prefs-picker.png"

# Without the transfer utility: the picker closing activates the preferences window again, which
# then finds the utility gone.
rm -f "$app/cfgferry"
xdotool key Escape
sleep 0.5
xdotool mousemove --window "$prefs" 388 16 click 1
sleep 0.4
shot prefs-admin-no-transfer

# The sound file dialog of the General tab, a sound file in capitals beside the default one.
cp "$app/tavix.wav" "$app/DING.WAV" 2>/dev/null || true
xdotool mousemove --window "$prefs" 20 16 click 1
sleep 0.4
xdotool mousemove --window "$prefs" 372 123 click 1
dialog=$(wait_for 'Select Sound file')
[ -n "$dialog" ] || failed "the sound file dialog did not open"
sleep 1
import -display "$display" -window root "$out/prefs-sound-file.png"

# A wave file whose path the code page cannot hold, typed into the dialog: refused with a message,
# the dialog opens again on it; cancelled, and Save keeps the sound file settings.txt had.
cp "$app/tavix.wav" "$work/home/Łódź.wav"
sound_before=$(grep -a WAVEFILE "$app/settings.txt" | cat -v)
xdotool key ctrl+a
xdotool type --delay 20 "$work/home/Łódź.wav"
sleep 0.3
xdotool key Return
sleep 1
import -display "$display" -window root "$out/prefs-sound-refused.png"
xdotool key Return
dialog=$(wait_for 'Select Sound file')
[ -n "$dialog" ] || failed "the sound file dialog did not open again"
sleep 1
import -display "$display" -window root "$out/prefs-sound-asked-again.png"
xdotool key Escape
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$prefs" | grep -E '^(WIDTH|HEIGHT)=')"
xdotool mousemove --window "$prefs" $((WIDTH - 50)) $((HEIGHT - 22)) click 1
sleep 1
echo "settings.txt before: $sound_before"
echo "settings.txt after:  $(grep -a WAVEFILE "$app/settings.txt" | cat -v)"
echo "screenshots in $out:"
ls -1 "$out" | grep '^prefs-'
