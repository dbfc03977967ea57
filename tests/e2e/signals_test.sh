#!/bin/bash
# End to end: signals that end the program, in a real terminal (tmux).
# SIGHUP, SIGINT, SIGQUIT and SIGTERM, sent by kill while ZAV browses, asks
# a question, shows the file window or copies a file: the terminal gets its
# modes back (echo, icanon) and leaves the alternate screen, the program ends
# as the signal would (status 128 + signal), a copy in progress leaves no
# partial target (after SIGKILL too), and a tree changed by F2 is in the
# structure file.
# Usage: signals_test.sh ZAV_BINARY
set -u
zav_bin=$(realpath "$1")
. "$(dirname "$0")/harness.sh" signals sig

root="$work/drive"
mkdir -p "$root/src" "$root/dst" "$work/cache"
printf 'small\n' > "$root/src/small.txt"

# start: ZAV in a fresh terminal, standing in $root/src; its process id in
# $work/pid.  A plain sh follows it (no line editor to change the modes),
# and writes the status ZAV ended with.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  rm -f "$work/pid" "$work/status"
  local env="env -i ZAV_REFRESH=0 LANG=C.UTF-8 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES=C=$root XDG_CACHE_HOME=$work/cache"
  cat > "$work/run" <<RUN
cd "$root/src"
sh -c 'echo \$\$ > "$work/pid"; exec $env "$zav_bin" $*'
echo "status=\$?" > "$work/status"
sleep 60
RUN
  tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 "sh $work/run"
  wait_for "F8 View" >/dev/null
}

# ended WHAT SIGNAL: the program ended by the signal and gave the terminal back.
ended() {
  local what=$1 number
  number=$(kill -l "$2")
  for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
  [ "$(cat "$work/status" 2>/dev/null)" = "status=$((128 + number))" ] ||
    fail "$what: ended with '$(cat "$work/status" 2>/dev/null)', not by SIG$2"
  local tty modes
  tty=$(tmux -L "$socket" display -p -t "$session" '#{pane_tty}')
  modes=$(stty -a -F "$tty" | tr ' ;' '\n\n' | grep -xE -- '-?(echo|icanon|isig)' | sort | tr '\n' ' ')
  [ "$modes" = "echo icanon isig " ] || fail "$what: the terminal's modes are '$modes'"
  [ "$(tmux -L "$socket" display -p -t "$session" '#{alternate_on}')" = 0 ] ||
    fail "$what: the alternate screen is still on"
}

signal() { kill -"$1" "$(cat "$work/pid")"; }

for sig in HUP INT QUIT TERM; do
  start
  signal $sig
  ended "browse, SIG$sig" $sig

  start
  keys F5
  wait_for "▒▒▒▒" >/dev/null || fail "F5 did not ask for the new directory's name"
  signal $sig
  ended "an input, SIG$sig" $sig

  start
  keys F3
  wait_for "C:" >/dev/null
  signal $sig
  ended "the drive choice, SIG$sig" $sig

  start
  keys F8
  wait_for "small.txt" >/dev/null || fail "F8 did not open the file window"
  signal $sig
  ended "the file window, SIG$sig" $sig
done

# A copy in progress: a large file, the signal as soon as its progress
# shows.  Its data is real: the holes of a sparse file are not copied, so
# one would be copied at once.  Nothing may stand under the target's name
# but the whole copy, also after SIGKILL, which no program can answer.
head -c 1G /dev/zero > "$root/src/large.bin"
# start_copy: C of large.bin into dst, under way.
start_copy() {
  start
  keys F8
  wait_for "large.bin" >/dev/null || fail "no large.bin in the file window"
  keys Home Space c
  wait_for "Choose target directory" >/dev/null || fail "C did not ask for the target"
  keys Home Down Enter
  wait_for "Done :" >/dev/null || fail "the copy did not start"
}
# no_partial_copy WHAT: dst holds no large.bin, or the whole of it.
no_partial_copy() {
  if [ -e "$root/dst/large.bin" ] && [ "$(stat -c %s "$root/dst/large.bin")" != 1073741824 ]; then
    fail "$1: the partial target is left"
  fi
  [ "$(stat -c %s "$root/src/large.bin")" = 1073741824 ] || fail "$1: the source changed"
  rm -f "$root/dst/large.bin"
}
for sig in HUP INT QUIT TERM; do
  start_copy
  signal $sig
  ended "a copy, SIG$sig" $sig
  no_partial_copy "a copy, SIG$sig"
done
start_copy
signal KILL
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = "status=$((128 + 9))" ] || fail "a copy, SIGKILL: not ended"
no_partial_copy "a copy, SIGKILL"
rm -f "$root/src/large.bin"

# F2 finds a new directory; the end by SIGTERM keeps the tree as Esc would.
start /B
keys Escape
for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
cache=$(ls "$work"/cache/zav/*.tree 2>/dev/null | head -n 1)
[ -n "$cache" ] || fail "/B wrote no structure file"
mkdir "$root/fresh"
start
keys F2
wait_for "fresh" >/dev/null || fail "F2 did not find the new directory"
signal TERM
ended "after F2, SIGTERM" TERM
grep -q "fresh" "$cache" 2>/dev/null || fail "after F2, SIGTERM: the structure file lacks the change"

# The terminal closed under it (the window shut): the same as SIGHUP.
mkdir "$root/fresh2"
start
keys F2
wait_for "fresh2" >/dev/null || fail "F2 did not find the second new directory"
pid=$(cat "$work/pid")
tmux -L "$socket" kill-server
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the terminal closed: ZAV still runs"
grep -q "fresh2" "$cache" 2>/dev/null || fail "the terminal closed: the structure file lacks the change"

finish signal
