#!/usr/bin/env bash
# The client on a nearly full disk, as a user meets it: under Xvfb with a window manager, tavixim
# runs in a private network namespace with its program folder, home and TMPDIR on a small tmpfs
# left with 8 KB free. 50 messages arrive, the client is killed (SIGKILL), started again (it
# carries the old log over), 30 more messages arrive, and the user quits with the close box, "No".
# Screenshots of each box the quit shows; then every message is counted in the logs on disk.
# Needs root (namespaces, the tmpfs); installs what it needs.
#
#   tests/screenshots/take_fulldisk.sh [OUTPUT_FOLDER] [DISPLAY_NUMBER]
#   (defaults: build/screenshots, a display from :160 to :169; TAVIX_SCREEN_DISPLAY=:N overrides it)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
display=:${2:-$((160 + $$ % 10))}
. "$top/tests/screenshots/desktop.sh"
desktop_prepare "${1:-$top/build/screenshots}" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
disk=$work/disk
mkdir -p "$disk"
mount -t tmpfs -o size=128m,mode=0755 tavixfulldisk "$disk"
trap 'umount -l "$disk" 2>/dev/null || true; desktop_cleanup' EXIT
desktop_start 1024x768
sleep 1

app=$disk/app home=$disk/home
mkdir -p "$app/logs" "$home/tmp"
chmod 700 "$home"
cp -a "$bin"/. "$app"/
settings ALICE > "$app/settings.txt"
printf '[PC2\\BOB]=BOB\r\n' > "$app/users.txt"
printf ' 1 \r\n0,0,0\r\n"20261217090000","12/17/26 09:00 am","To","Bob","","stored","","0","0",""\r\n--END--\r\n\r\n' \
    > "$app/hist.dat"
stored=$(md5sum < "$app/hist.dat")
run() {
    desktop_spawn "$ns_a" "$home" "$work/tavixim-$1.log" COMPUTERNAME=PC1 USERNAME=alice TMPDIR="$home/tmp" "$app/tavixim"
    xdotool search --sync --onlyvisible --name '^Tavix - Alice' >/dev/null
    sleep 2
}
# Running, not only a zombie waiting to be reaped.
alive() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat"; }
free() { df -B1 --output=avail "$disk" | tail -1 | tr -d ' '; }
messages() {
    local run=$1 count=$2 pad=$3 i list=()
    for ((i = 0; i < count; i++)); do
        list+=("[PC2\\BOB][PC1\\ALICE]BOB> $run message $(printf %02d "$i") $(printf "%${pad}s" | tr ' ' x)")
    done
    datagrams "${list[@]}"
    sleep $((count / 6 + 3))   # the dispatcher takes one every 120 ms
}

run first
# Everything but 8 KB taken.
dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
truncate -s -8192 "$disk/filler"
echo "free at the first start: $(free) B"
messages first 50 40
echo "killed: logtemp.txt $(stat -c %s "$app/logs/logtemp.txt") B, free $(free) B"
kill -KILL "${pids[-1]}"
sleep 1

run second
messages second 30 100
echo "before the quit: logtemp.txt $(stat -c %s "$app/logs/logtemp.txt") B, free $(free) B"
import -display "$display" -window root "$out/fulldisk-before-quit.png"

# The message windows put aside (minimised), then the close box of the main window (7725, 60
# twips; the window at 100,80), answered "No".
for w in $(xdotool search --onlyvisible --name ' Msg [0-9]' 2>/dev/null); do xdotool windowminimize "$w" 2>/dev/null || true; done
sleep 1
main=$(xdotool search --onlyvisible --name '^Tavix - Alice' | head -1)
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool mousemove $((100 + 7725 / 15 + 11)) $((80 + 60 / 15 + 6)) click 1
xdotool search --sync --onlyvisible --name '^Exit Tavix Instant Messaging$' >/dev/null
sleep 1
import -display "$display" -window root "$out/fulldisk-quit-question.png"
xdotool key alt+n
# Every box the quit shows, one after another, each answered OK.
n=0
while alive "${pids[-1]}" && [ $n -lt 10 ]; do
    if box=$(xdotool search --onlyvisible --name '^Tavix Instant Messaging$' 2>/dev/null | head -1) && [ -n "$box" ]; then
        sleep 1
        n=$((n + 1))
        import -display "$display" -window root "$out/fulldisk-quit-box-$n.png"
        xdotool windowactivate --sync "$box" 2>/dev/null || true
        xdotool key Return
    fi
    sleep 1
done
sleep 2
if alive "${pids[-1]}"; then echo "the client did not end" >&2; exit 1; fi

# Every message once in the running log or a closed log.
shopt -s nullglob
closed=("$app"/logs/log[0-9]*.txt)
logs=$(cat "$app"/logs/logtemp.txt "${closed[@]}" 2>/dev/null | tr -d '\r' || true)
found=0 missing=0 twice=0
for run in first:50 second:30; do
    for ((i = 0; i < ${run#*:}; i++)); do
        c=$(grep -c "^BOB> ${run%:*} message $(printf %02d "$i") " <<< "$logs" || true)
        [ "$c" -eq 1 ] && found=$((found + 1))
        [ "$c" -eq 0 ] && missing=$((missing + 1))
        [ "$c" -gt 1 ] && twice=$((twice + 1))
    done
done
echo "after the quit: $found of 80 messages on disk once, $missing missing, $twice more than once;" \
     "logtemp.txt $(stat -c %s "$app/logs/logtemp.txt" 2>/dev/null || echo absent) B," \
     "${#closed[@]} closed logs;" \
     "hist.dat $([ "$(md5sum < "$app/hist.dat")" = "$stored" ] && echo "as stored" || echo rewritten); $n boxes at the quit"
echo "screenshots in $out:"
ls -1 "$out" | grep fulldisk
[ "$found" -eq 80 ]
