#!/usr/bin/env bash
# Screenshots of the main window's banner as a user sees it around "Change Settings" -> "Save":
# under Xvfb with a window manager (openbox), tavixim runs in a private network namespace; the
# banner is shot with away mode off, with the message-length warning showing, and with an
# auto-response active, each before and after the preferences are saved. Needs root
# (namespaces); installs what it needs.
#
#   tests/screenshots/take_banner.sh [OUTPUT_FOLDER]      (default: build/screenshots)
#   DISPLAY_NUMBER=142 tests/screenshots/take_banner.sh   (the X display to use, default 142)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=":${DISPLAY_NUMBER:-142}"
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
desktop_start 1024x768
sleep 1
desktop_client

main=$(desktop_main_window)
sleep 2

shot() { import -display "$display" -window "$main" -frame "$out/banner-$1.png"; }
failed() { import -display "$display" -window root "$out/banner-failure.png"; echo "$1 (see $out/banner-failure.png)" >&2; exit 1; }
wait_for() {
    local id=
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

# Tools menu ("Settings"), "Change Settings", then a click on "Save" at the window's lower right.
change_settings_and_save() {
    xdotool mousemove --window "$main" 342 33 click 1
    sleep 0.5
    xdotool key Down Return
    local prefs
    prefs=$(wait_for 'Tavix Instant Messaging - Settings')
    [ -n "$prefs" ] || failed "the preferences window did not open"
    sleep 0.5
    local w h
    eval "$(xdotool getwindowgeometry --shell "$prefs" | grep -E '^(WIDTH|HEIGHT)=')"
    w=$WIDTH h=$HEIGHT
    xdotool mousemove --window "$prefs" $((w - 50)) $((h - 22)) click 1
    sleep 1
    [ -z "$(xdotool search --onlyvisible --name '^Tavix Instant Messaging - Settings$' 2>/dev/null)" ] ||
        failed "Save did not close the preferences window"
}

# The Auto button's menu: the first preset (Down) or "Auto Respond Off" (Up: the last item).
auto_menu() {
    xdotool mousemove --window "$main" 412 33 click 1
    sleep 0.5
    xdotool key "$1" Return
    sleep 0.5
}

shot start
change_settings_and_save
shot saved-away-off

# A message over the length limit: the banner warns; saving the preferences leaves the warning.
xdotool mousemove --window "$main" 348 103 click 1
xdotool type --delay 1 "$(printf 'x%.0s' $(seq 975))"
sleep 0.5
shot length-warning
change_settings_and_save
shot length-warning-saved
xdotool mousemove --window "$main" 210 162 click 1   # Clear
sleep 0.5

# Away with the first preset, saved; then "Auto Respond Off".
auto_menu Down
shot away
change_settings_and_save
shot away-saved
auto_menu Up
shot away-ended
change_settings_and_save
shot away-ended-saved

echo "screenshots in $out:"
ls -1 "$out" | grep '^banner-'
