#!/usr/bin/env bash
# Screenshots of the main window and the history window docked under it by the start-up, as a user
# sees them on a small screen: under Xvfb with a window manager, tavixim runs in a private network
# namespace, started once with its saved top at 7000 and once at 9000 twips, and the main window's
# History button opens the history window. Prints where both windows are. Needs root (namespaces);
# installs what it needs.
#
#   tests/screenshots/take_docking.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER] [SCREEN]
#   (defaults: build/screenshots, a display from :130 to :139, 800x600; TAVIX_SCREEN_DISPLAY=:N
#   overrides the display)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:${2:-$((130 + $$ % 10))}
screen=${3:-800x600}
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
desktop_start "$screen"
sleep 1

desktop_install
{
    crlf ' 2 ' '0,1,1'
    crlf '"20261217090100","12/17/26 09:01 am","To","Bob","","Are we still on for the review at ten?","","0","0",""'
    crlf '"20261217090300","12/17/26 09:03 am","From","Bob","BOB>","BOB> Yes, room 2.","[PC1\ALICE]","","","Bob Msg 09:03 am"'
    crlf '--END--' ''
} > "$app/hist.dat"
cp "$app/hist.dat" "$work/hist.dat"

# A window's frame as the window manager drew it: left,top widthxheight.
frame() {
    local x y w h l=0 r=0 t=0 b=0 extents info
    # xwininfo's absolute place of the inside (xdotool counts the frame twice under openbox).
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    [ -z "$extents" ] || IFS=, read -r l r t b <<<"$extents"
    echo "$((x - l)),$((y - t)) $((w + l + r))x$((h + t + b))"
}

for savedtop in 7000 9000; do
    settings ALICE | sed "s/^\(\[WINPOSY *\]=\).*\r\$/\1$savedtop\r/" > "$app/settings.txt"
    cp "$work/hist.dat" "$app/hist.dat"
    desktop_run
    main=$(desktop_main_window)
    eval "$(xdotool getwindowgeometry --shell "$main")"
    # The main window's "History" button (3420, 375 twips).
    xdotool mousemove $((X + 3420 / 15 + 20)) $((Y + 375 / 15 + 8)) click 1
    hist=$(xdotool search --sync --onlyvisible --name '^Tavix History$' | head -1)
    sleep 1
    echo "screen $screen, saved top $savedtop twips: main window $(frame "$main"), history window $(frame "$hist")"
    import -display "$display" -window root "$out/docking-$screen-top$savedtop.png"
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
done
echo "screenshots in $out:"
ls -1 "$out"
