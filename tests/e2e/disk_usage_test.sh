#!/bin/bash
# End to end: "zav /U" in a real terminal (tmux) shows the disk-space report
# of the drive, with the host's own capacity, until a key; "/U D:" reports
# that drive; a letter that is not mapped is an error.
# Usage: disk_usage_test.sh ZAV_BINARY
set -u
zav_bin=$1
. "$(dirname "$0")/harness.sh" disk-usage

root="$work/drive"
mkdir -p "$root/sub" "$work/cache"

with_commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

env="env -i ZAV_REFRESH=0 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES='C=$root;D=$root/sub' XDG_CACHE_HOME=$work/cache"
tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 -c "$root" "$env bash --norc --noprofile"
sleep 0.5
send "PS1='$ '; clear"

# The capacity is the blocks in use and those an ordinary user may still
# fill (df's Used plus Avail), times their size: the blocks kept for the
# superuser are not in it.
read -r blocks free avail size <<<"$(stat -f -c '%b %f %a %S' "$root")"
capacity=$(( (blocks - free + avail) * size ))
send "$zav_bin /U; echo \"rc=\$?\""
wait_for " Drive C: " || fail "/U: no report window"
wait_for "$(with_commas $capacity) bytes formatted capacity." || fail "/U: not the host's capacity"
wait_for "0   10   20   30   40   50   60   70   80   90   100" || fail "/U: no scale"
wait_for "bytes free." || fail "/U: no free line"
keys x
wait_for "rc=0" || fail "/U: the key did not end the report with status 0"
wait_for "Orvex Change Directory" || fail "/U: no version line after the report"

send "clear; $zav_bin /U D:; echo \"rc=\$?\""
wait_for " Drive D: " || fail "/U D: no report of drive D"
keys Escape
wait_for "rc=0" || fail "/U D: did not end"

send "clear; $zav_bin /U Q: 2>$work/err; echo \"rc=\$?\""
wait_for "rc=1" || fail "/U Q: not an error"
grep -qF "Disk information not available" "$work/err" || fail "/U Q: no message on standard error"

finish "disk usage"
