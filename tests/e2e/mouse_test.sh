#!/bin/bash
# End to end: the mouse in a real terminal (tmux).  With M:1 the program
# asks the terminal for the mouse in the form its type describes (SGR for
# xterm, X10 for screen); a click on a directory then Enter, or a double
# click, leaves the chosen directory in $ZAV_CWD_FILE; a click on a key-bar
# word runs its key.  Without M:1 the terminal is never asked, and a report
# sent all the same does nothing.  The reports are written into the pane as
# the terminal would send them.
# Usage: mouse_test.sh ZAV_BINARY
set -u
zav_bin=$1
. "$(dirname "$0")/harness.sh" mouse
export LC_ALL=C.UTF-8

root="$work/drive"
mkdir -p "$root/alpha" "$root/beta" "$root/gamma" "$work/cache"

# The outline's first line is screen row 3: "C:\─┬─alpha", names from
# column 7; beta and gamma on the rows below.
env_for() {  # TERM, ZAV
  echo "env -i HOME=$work TERM=$1 ZAV=$2 LANG=C.UTF-8 PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-}" \
    "UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES=C=$root XDG_CACHE_HOME=$work/cache" \
    "ZAV_CWD_FILE=$work/cwd"
}
# Each run in a session of its own, the one before taken away once it is
# made (so that the server stays up).
runs=0
start() {  # TERM, ZAV
  rm -f "$work/cwd"
  local before=$session
  runs=$((runs + 1))
  session="run$runs"
  tmux -L "$socket" new-session -d -s "$session" -x 100 -y 30 -c "$root" \
    "$(env_for "$1" "$2") $zav_bin /N; sleep 30"
  [ "$runs" -gt 1 ] && tmux -L "$socket" kill-session -t "$before"
  wait_for "Orvex Change Directory" || fail "no screen ($1, $2)"
}
flag() { tmux -L "$socket" display -p -t "$session" "#{$1}"; }
# sgr ROW COL: a press and a release of the first button, as xterm sends them.
sgr() { keys -l $'\e'"[<0;$2;$1M"; keys -l $'\e'"[<0;$2;$1m"; }
# x10 ROW COL: the same in the X10 form (a byte each, offset by a blank).
x10() {
  local b x y
  b=$(printf '%02x' 32) x=$(printf '%02x' $(($2 + 32))) y=$(printf '%02x' $(($1 + 32)))
  keys -H 1b 5b 4d "$b" "$x" "$y"
  keys -H 1b 5b 4d "$(printf '%02x' 35)" "$x" "$y"
}
chosen() {  # DIR WHAT
  for _ in $(seq 50); do [ -s "$work/cwd" ] && break; sleep 0.1; done
  [ "$(cat "$work/cwd" 2>/dev/null)" = "$1" ] || fail "$2: chose '$(cat "$work/cwd" 2>/dev/null)', not '$1'"
}

# SGR: a click on gamma, then Enter.
start xterm-256color M:1
[ "$(flag mouse_sgr_flag)" = 1 ] || fail "xterm: no SGR mouse asked for"
sgr 5 8
sleep 0.3
keys Enter
chosen "$root/gamma" "xterm: a click then Enter"
sleep 0.3
[ "$(flag mouse_any_flag)" = 0 ] || fail "xterm: the mouse is still asked for after the end"

# X10: a double click on beta; a click on F1's word first shows the help.
start screen M:1
[ "$(flag mouse_standard_flag)" = 1 ] || fail "screen: no mouse asked for"
[ "$(flag mouse_sgr_flag)" = 0 ] || fail "screen: SGR asked of a terminal that has no such form"
col=$(screen | tail -1 | grep -bo "F1 Help" | cut -d: -f1)
x10 30 $((col + 2))
wait_for "This help screen" 30 || fail "screen: a click on F1 Help shows no help"
keys Escape
sleep 0.3
x10 4 8
x10 4 8
chosen "$root/beta" "screen: a double click"

# Without M:1: nothing asked for, and a report sent all the same is dropped.
start xterm-256color ""
[ "$(flag mouse_any_flag)" = 0 ] || fail "the mouse is asked for without M:1"
sgr 5 8
sleep 0.3
keys Enter
chosen "$root" "without M:1 a click does nothing"

finish "mouse end-to-end"
