#!/usr/bin/env bash
# A check by hand (root): messages, "Save Log Now", more messages arriving, and a SIGKILL of the
# real client (the test driver) at a random moment 0-500 ms after the save; then a new start and a
# quit. Counts how many times each message stands in the logs (logtemp.txt and the closed logs):
# every message shown before the save must stand there exactly once, the later ones at most once.
# Each run has a network namespace of its own with loopback only, so the client hears only itself.
#
#   tests/net/killsavelog.sh [BUILD_FOLDER] [RUNS]      (defaults: build, 30)
set -euo pipefail
cd "$(dirname "$0")/../.."
driver=$(realpath "${1:-build}/tests/tavix_driver")
runs=${2:-30}
[ -x "$driver" ] || { echo "no $driver: build first" >&2; exit 2; }

run_one() {   # run number; prints one line of counts
    local run=$1 app line delay
    app=$(mktemp -d)/app
    mkdir -p "$app/logs"
    printf 'Tavix Instant Messaging v1.5.3\r\nSettings file\r\n[MY NAME             ]=ALICE\r\n[LISTENINGPORT       ]=4111\r\n[SENDINGPORT         ]=4112\r\nEnd\r\n' >"$app/settings.txt"
    printf '[PC2\\BOB]=BOB\r\n' >"$app/users.txt"
    hex() { printf '%s' "$1" | xxd -p | tr -d '\n'; }
    start_driver() {
        coproc DRV { COMPUTERNAME=PC1 USERNAME=alice QT_QPA_PLATFORM=offscreen exec "$driver" "$app" 2>/dev/null; }
    }
    ask() {
        echo "$1" >&"${DRV[1]}"
        read -r -t 120 line <&"${DRV[0]}" || line="(no answer)"
        [ "${line%% *}" = ok ] || echo "run $run: '$1' answered '$line'" >&2
    }

    start_driver
    ask "start $(hex alice)"
    for i in 0 1 2 3 4; do
        ask "raw $(hex "[PC2\\BOB][PC1\\ALICE]BOB> run $run message $i end")"
    done
    ask "idle 30000"
    delay=$((RANDOM % 501))
    echo "savelog" >&"${DRV[1]}"
    echo "burst 4 $(hex "[PC2\\BOB][PC1\\ALICE]BOB> run $run later")" >&"${DRV[1]}"
    sleep "$(printf '0.%03d' "$delay")"
    kill -KILL "$DRV_PID"
    wait "$DRV_PID" 2>/dev/null || true

    start_driver
    ask "start $(hex alice)"
    ask "close no"
    echo quit >&"${DRV[1]}"
    wait "$DRV_PID" 2>/dev/null || true

    local logs="$app/logs" files=() counts=() later=() n
    files=("$logs"/log????????????.txt)
    [ -e "$logs/logtemp.txt" ] && files+=("$logs/logtemp.txt")
    for i in 0 1 2 3 4; do
        n=$(cat "${files[@]}" | grep -c "run $run message $i end" || true)
        counts+=("$n")
    done
    for i in 0 1 2 3; do
        n=$(cat "${files[@]}" | grep -c "run $run later $i"$'\r$' || true)
        later+=("$n")
    done
    local saved; saved=$(cat "${files[@]}" | grep -c $' Log Saved\\.\r$' || true)
    local stray; stray=$(find "$logs" -type f ! -name 'logtemp.txt' ! -name 'log????????????.txt' | wc -l)
    printf 'run %2d  kill %3d ms  messages 0-4: %s  later 0-3: %s  " Log Saved.": %s  closed logs: %d  other files: %d\n' \
        "$run" "$delay" "${counts[*]}" "${later[*]}" "$saved" "$(ls "$logs" | grep -c '^log.\{12\}\.txt$')" "$stray"
    rm -rf "$(dirname "$app")"
}

export -f run_one
export driver
for ((r = 1; r <= runs; r++)); do
    unshare -n bash -c 'ip link set lo up && ip route add default dev lo && run_one "$0"' "$r"
done | awk '{ print }
    { for (i = 8; i <= 12; ++i) { early[$i]++ } for (i = 15; i <= 18; ++i) { later[$i]++ } }
    END { printf "messages shown before the save: %d once, %d never, %d more than once; later messages: %d once, %d never, %d more than once\n",
                 early[1], early[0], NR * 5 - early[1] - early[0], later[1], later[0], NR * 4 - later[1] - later[0] }'
