#!/bin/bash
# End to end: "zav /U" in a real terminal (tmux) shows the disk-space report
# of the drive, with the host's own capacity, until a key; "/U D:" reports
# that drive; a letter that is not mapped is an error.
# Usage: disk_usage_test.sh ZAV_BINARY
set -u
zav_bin=$1
command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }

work=$(mktemp -d /tmp/zav-e2e-XXXXXX)
socket="zav-e2e-usage-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

root="$work/drive"
mkdir -p "$root/sub" "$work/cache"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# wait_for TEXT: polls the pane until TEXT shows (10 s at most).
wait_for() {
  for _ in $(seq 100); do
    tmux -L "$socket" capture-pane -p -t e2e | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "--- screen while waiting for '$1':"; tmux -L "$socket" capture-pane -p -t e2e
  return 1
}
send() { tmux -L "$socket" send-keys -t e2e -l -- "$1"; tmux -L "$socket" send-keys -t e2e Enter; }
keys() { tmux -L "$socket" send-keys -t e2e "$@"; }
with_commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

env="env -i HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES='C=$root;D=$root/sub' XDG_CACHE_HOME=$work/cache"
tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 -c "$root" "$env bash --norc --noprofile"
sleep 0.5
send "PS1='$ '; clear"

# The capacity is the file system's blocks times their size, as statvfs says.
capacity=$(( $(stat -f -c '%b' "$root") * $(stat -f -c '%S' "$root") ))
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

[ $failures -eq 0 ] && echo "all disk usage checks passed"
exit $((failures > 0))
