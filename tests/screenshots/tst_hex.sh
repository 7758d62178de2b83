#!/usr/bin/env bash
# The screenshot scripts' hex helper: the Windows-1252 bytes of a text as the socket peer takes
# them, every byte of them also where a run of 16 bytes repeats, "-" for an empty text.
set -u
. "$(dirname "$0")/desktop.sh"

failed=0
check() {   # WHAT TEXT EXPECTED
    local got
    got=$(hex "$2")
    [ "$got" = "$3" ] || { echo "FAIL $1: got $got, expected $3"; failed=1; }
}
times() { local i out=""; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }

check "one byte repeated" "$(times x 40)" "$(times 78 40)"
check "a line of 16 repeated" "$(times 0123456789abcdef 3)" "$(times 30313233343536373839616263646566 3)"
check "a name of one letter" "**-[PC4\\MAX]=$(times A 64)" "2a2a2d5b5043345c4d41585d3d$(times 41 64)"
check "code page letters" $'caf\xc3\xa9 5 \xe2\x82\xac' "636166e920352080"
check "empty" "" "-"
[ "$failed" -eq 0 ] && echo "all hex cases pass"
exit "$failed"
