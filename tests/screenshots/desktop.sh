# Shared by the screenshot scripts (sourced, not run): what a script needs to show the programs on
# a desktop of their own without touching the machine's network.
#
#   desktop_packages PKG...       installs the Debian packages that are missing
#   desktop_netns NS_A NS_B NET   two network namespaces joined by one link, NET.1 in NS_A and NET.2
#                                 in NS_B (/24), each with a default route over the link
#   desktop_screen DISPLAY        an X screen (Xvfb) with a window manager (openbox); exports DISPLAY
#   desktop_install BIN           copies the programs of BIN into the folder `app` ($work/app) with
#                                 a logs folder, and makes the user's home $work/home
#   key NAME VALUE                one settings.txt key line
#   desktop_client NS             starts tavixim of `app` in NS as PC1\alice, on this screen
#   hex TEXT                      TEXT as Windows-1252 bytes in hexadecimal, as tavix_netpeer takes it
#   desktop_cleanup               ends the processes in `pids`, removes the namespaces `ns_a` and
#                                 `ns_b` and the folder `work`
pids=()

desktop_packages() {
    local need=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        apt-get update >/dev/null
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
    fi
}

desktop_netns() {
    local a=$1 b=$2 net=$3
    ip netns add "$a"
    ip netns add "$b"
    ip -n "$a" link add veth0 type veth peer name veth1 netns "$b"
    ip -n "$a" addr add "$net.1/24" dev veth0
    ip -n "$b" addr add "$net.2/24" dev veth1
    ip -n "$a" link set lo up
    ip -n "$b" link set lo up
    ip -n "$a" link set veth0 up
    ip -n "$b" link set veth1 up
    ip -n "$a" route add default dev veth0
    ip -n "$b" route add default dev veth1
}

desktop_screen() {
    Xvfb "$1" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 100); do xdpyinfo -display "$1" >/dev/null 2>&1 && break; sleep 0.1; done
    export DISPLAY=$1
    xsetroot -solid '#3a6ea5' 2>/dev/null || true
    openbox >/dev/null 2>&1 & pids+=($!)
}

desktop_install() {
    app=$work/app
    mkdir -p "$app/logs" "$work/home"
    chmod 700 "$work/home"   # a private runtime folder: the single-instance lock of this copy alone
    cp -a "$1"/. "$app"/
}

key() { printf '[%-20s]=%s\r\n' "$1" "$2"; }

desktop_client() {
    ip netns exec "$1" env DISPLAY="$DISPLAY" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_RUNTIME_DIR="$work/home" COMPUTERNAME=PC1 USERNAME=alice "$app/tavixim" >"$work/tavixim.log" 2>&1 &
    pids+=($!)
}

hex() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n'; }

desktop_cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done   # nothing writes into `work` any more
    ip netns del "$ns_a" 2>/dev/null || true
    ip netns del "$ns_b" 2>/dev/null || true
    rm -rf "$work"
}
