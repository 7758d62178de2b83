# Shared by the screenshot scripts (sourced, never run): a desktop under Xvfb with a window
# manager, two network namespaces joined by one link (nothing touches the machine's own network),
# and the client installed in a folder of its own with a settings file. Needs root.
#
# The caller sets `top` (the source tree) and `display` (":N", its own default); the environment
# variable TAVIX_SCREEN_DISPLAY (":N") overrides it for every script. Optionally, before
# desktop_prepare: `needs` (what must be built, relative to build/; default: the client and the
# socket peer) and `namespaces` (2, the default, or 0: no network namespaces and no root unless
# packages are missing).
# Then, in this order:
#   desktop_prepare OUTPUT PACKAGE...   checks the build and root, installs what is missing, makes
#                                       the namespaces $ns_a (10.78.0.1) and $ns_b (10.78.0.2)
#   desktop_start WIDTHxHEIGHT          Xvfb and openbox on $display (exported as DISPLAY)
#   desktop_client                      installs and starts tavixim as ALICE in $ns_a; the same as
#     desktop_install                   the programs in $app with a settings and a users file, then
#     desktop_run                       tavixim started (after the caller changed files in $app)
#   desktop_open OUTPUT                 desktop_prepare with the packages of the scripts that use the
#                                       mouse and keys, desktop_start 1024x768, desktop_install
#   desktop_spawn NS HOME LOG [VAR=VALUE...] PROGRAM [ARG...]
#                                       starts a program in namespace NS (none if empty) on the
#                                       desktop, with HOME as its home and runtime folder
#   settings NAME [PLAYSOUND WAVEFILE]  the client's settings file, written to stdout
#   desktop_groups_window X Y           the groups window from the main window $main: a click on its
#                                       "Settings" button at X Y, the Tools menu's "Configure
#                                       Groups"; its id in $groups, its place in X, Y, WIDTH, HEIGHT
#   crlf LINE...                        each line with CR LF, to stdout
#   group_names NAME...                 a groups file's ten name lines: these names first, the rest
#                                       empty (CR LF after each), to stdout
#   datagrams TEXT...                   sends each text from $ns_b to every client's port 4111
#   datagrams_to FROM TO TEXT...        the same from port FROM to port TO
# Everything started is ended (the processes in $pids; those in $sessions with SIGKILL), and the
# namespaces removed, when the script exits.

desktop_prepare() {
    out=$1
    shift
    bin=$top/build/bin
    peer=$top/build/tests/tavix_netpeer
    namespaces=${namespaces:-2}
    local need=() p
    for p in ${needs:-bin/tavixim tests/tavix_netpeer}; do
        [ -x "$top/build/$p" ] || { echo "build first: ./dev build" >&2; exit 2; }
    done
    [ "$namespaces" -eq 0 ] || [ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }
    display=${TAVIX_SCREEN_DISPLAY:-$display}

    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        [ "$(id -u)" -eq 0 ] || { echo "please install: ${need[*]}" >&2; exit 2; }
        apt-get update >/dev/null
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
    fi

    mkdir -p "$out"
    work=$(mktemp -d)
    ns_a=tvxshot-$$-a ns_b=tvxshot-$$-b
    pids=()
    sessions=()
    trap desktop_cleanup EXIT
    [ "$namespaces" -gt 0 ] || return 0

    local ns dev
    ip netns add "$ns_a"
    ip netns add "$ns_b"
    ip -n "$ns_a" link add veth0 type veth peer name veth1 netns "$ns_b"
    ip -n "$ns_a" addr add 10.78.0.1/24 dev veth0
    ip -n "$ns_b" addr add 10.78.0.2/24 dev veth1
    for ns in "$ns_a" "$ns_b"; do
        dev=$([ "$ns" = "$ns_a" ] && echo veth0 || echo veth1)
        ip -n "$ns" link set lo up
        ip -n "$ns" link set "$dev" up
        ip -n "$ns" route add default dev "$dev"
    done
}

desktop_cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # unshare ignores SIGTERM while it waits; SIGKILL takes its desktop's processes with it.
    for p in "${sessions[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    if [ "$namespaces" -gt 0 ]; then
        ip netns del "$ns_a" 2>/dev/null || true
        ip netns del "$ns_b" 2>/dev/null || true
    fi
    rm -rf "$work"
}

desktop_start() {
    Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
    export DISPLAY=$display
    xsetroot -solid '#3a6ea5' 2>/dev/null || true
    openbox >/dev/null 2>&1 & pids+=($!)
}

key() { printf '[%-20s]=%s\r\n' "$1" "$2"; }

# The client's settings file: its user's name, sounds on and their file if given, no first-run prompt.
settings() {
    printf 'Tavix Instant Messaging v1.5.3\r\nSettings file\r\n'
    key "MY NAME" "$1"; key LISTENINGPORT 4111; key SENDINGPORT 4112; key PLAYSOUND "${2:-0}"
    key REPLYTOALL 0; key SHOWOWN 0; key AUTORESPONSEMSG "I'm away from my desk"
    key AUTORESPONSEMSG1 "I'm out of the office"; key AUTORESPONSEMSG2 "I'm in a meeting"
    key AUTORESPONSEMSG3 ""; key AUTORESPONSEFORWARD 1; key AUTORESPONSEALLOW 1; key SHOWMEINLIST 1
    key STARTWITHWINDOWS 0; key MINIMIZEONSTART 0; key KEEPINFRONT 0; key MESSAGEFONTSIZE 10
    key USERLISTFONT 0; key STARTCLEARUSERCACHE 0; key RESETPORTS 0; key ENTERSEND 1
    key HIDEENTERSENDTIP 0; key WAVEFILE "${3:-}"; key WINPOSX 1500; key WINPOSY 1200; key AUTOCHECKUSERS 0
    printf 'End\r\n'
}

desktop_install() {
    app=$work/app
    mkdir -p "$app/logs" "$work/home"
    chmod 700 "$work/home"   # a private runtime folder: the single-instance lock of this copy alone
    cp -a "$bin"/. "$app"/
    settings ALICE > "$app/settings.txt"
    printf '[PC2\\BOB]=BOB\r\n[PC3\\CAROL]=CAROL\r\n' > "$app/users.txt"
}

desktop_open() {
    desktop_prepare "$1" xvfb openbox imagemagick x11-utils x11-xserver-utils xdotool
    desktop_start 1024x768
    sleep 1
    desktop_install
}

desktop_spawn() {
    local ns=$1 home=$2 log=$3
    shift 3
    local run=(env DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" "$@")
    [ -z "$ns" ] || run=(ip netns exec "$ns" "${run[@]}")
    "${run[@]}" >"$log" 2>&1 &
    pids+=($!)
}

desktop_run() {
    desktop_spawn "$ns_a" "$work/home" "$work/tavixim.log" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim"
}

desktop_client() {
    desktop_install
    desktop_run
}

# The main window's id: the client's one window of its width (547 pixels), waited for up to 10 s.
desktop_main_window() {
    local w
    for _ in $(seq 100); do
        for w in $(xdotool search --onlyvisible --name '^Tavix' 2>/dev/null); do
            xdotool getwindowgeometry "$w" | grep -q 'Geometry: 547x' && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    echo "the main window did not open" >&2
    return 1
}

# Text in Windows-1252, as hex ("-" for none, as the socket peer takes it). od -v writes every
# line: without it, repeated lines become "*".
hex() {
    [ -n "$1" ] || { echo -; return; }
    printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -v -tx1 | tr -d ' \n'
}

datagrams_to() {
    local from=$1 to=$2 d
    shift 2
    { echo "new s"; echo "bind s $from"
      for d in "$@"; do echo "send s 255.255.255.255 $to $(hex "$d")"; done
      echo "quit"; } | ip netns exec "$ns_b" "$peer" >/dev/null
}

datagrams() { datagrams_to 4112 4111 "$@"; }

crlf() { printf '%s\r\n' "$@"; }

group_names() {
    local i
    for i in $(seq 10); do printf '[Group%02dname  ]=%s\r\n' "$i" "${!i:-}"; done
}

desktop_groups_window() {
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool mousemove "$1" "$2" click 1
    sleep 1
    xdotool key Down Down Down Return
    sleep 1
    groups=$(xdotool search --sync --name 'Configure Groups$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$groups")"
}
