#!/bin/bash
# End to end: ZAV as a command-line tool of the host, in a real terminal
# (tmux) through the bash function: exit status, the two output streams, no
# pause and no stolen type-ahead after an error, --help and --version, the
# smallest terminal (80 x 24), Ctrl-C, terminal types that cannot show the
# screen, and the shell moved only to a directory the user chose.
# Usage: command_line_test.sh ZAV_BINARY SHELL_DIR
set -u
zav_bin=$1
shell_dir=$2
. "$(dirname "$0")/harness.sh" command-line cli

root="$work/drive"
outside="$work/outside"  # on no drive
mkdir -p "$root/alpha/beta" "$root/gamma" "$root/disk2/sub" "$outside" "$work/cache"
screen() { tmux -L "$socket" capture-pane -p -J -t cli; }  # wrapped lines joined

shows() { screen | grep -qF -- "$1"; }
# answer_no: N to the question about saving, if it comes.
answer_no() { sleep 0.5; if shows "[Y/N]"; then keys n; fi; }

# start COLS ROWS [TERM]: a fresh bash of that size (no status line, so the
# program has every row) with the function loaded, standing in $root.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  local env="env -i ZAV_REFRESH=0 HOME=$work TERM=${3:-xterm-256color} PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_BIN=$zav_bin ZAV_DRIVES='C=$root;D=$root/disk2' XDG_CACHE_HOME=$work/cache PS1='$ '"
  tmux -L "$socket" -f /dev/null new-session -d -s cli -x "$1" -y "$2" "$env bash --norc --noprofile"
  tmux -L "$socket" set-option -g status off
  tmux -L "$socket" resize-window -t cli -x "$1" -y "$2" 2>/dev/null
  sleep 0.3
  send "source $shell_dir/zav.sh; cd $root; clear"
}

# run COMMAND: runs it in the shell, then shows its status as "status=N".
run() { send "clear; $1; echo status=\$?"; }

start 100 30

# Exit status and streams.
run "zav /?"
wait_for "status=0" && shows "Options accepted:" || fail "zav /?: status or note"
run "zav --help"
wait_for "status=0" && shows "Also accepted:" && shows 'eval "$(zav --shell-function' || fail "--help"
run "zav --version"
wait_for "status=0" && shows "ZAV Version 1.00" || fail "--version"
shows "Orvex Change Directory" && ! shows "Options accepted:" || fail "--version: not the version line alone"
run "zav gamma"
wait_for "status=0" && shows "Changing to C:\\gamma" || fail "a jump: status 0"
send "cd $root"
run "zav nothing 2>/dev/null"
wait_for "status=1" || fail "no match: status 1"
shows "Unable to change directory" && fail "no match: the error went to standard output"
shows "Usage:" && fail "no match: the usage note went to standard output"
run "zav nothing >/dev/null"
wait_for "status=1" && shows "Unable to change directory" && shows "Usage:" && shows "DIR ==> NOTHING" ||
  fail "no match: the error, the diagnostic and the note belong on standard error"
# A command line that cannot be read: status 2 and the error on standard
# error, before anything is scanned.
run "zav --versio >/dev/null"
wait_for "status=2" && shows "zav: unrecognized option '--versio'" || fail "an unknown long option"
run "zav /F"
wait_for "status=2" && shows "zav: /F needs a file name" || fail "/F without a name"
shows "Rescanning" && fail "/F without a name: scanned"

# No pause after an error outside the full screen, and what is typed
# meanwhile is the shell's.
send "clear; zav nothing"
tmux -L "$socket" send-keys -t cli -l -- 'echo typed-$((40+2))'
keys Enter
wait_for "typed-42" 30 || fail "the error paused, or the type-ahead was lost"

# Outside every drive: neither the usage note, nor an error, nor Esc moves
# the shell (there is no DOS path to go back to).
send "cd $outside"
run "zav /?"
wait_for "status=0"
expect_pwd "$outside" "usage note outside every drive"
run "zav nothing"
wait_for "status=1"
expect_pwd "$outside" "an error outside every drive"
send "clear; zav"
wait_for "Orvex Change Directory" || fail "browse outside every drive: no screen"
keys Escape
answer_no
expect_pwd "$outside" "Esc outside every drive"

# Ctrl-C leaves the browse as Esc does, and answers N to the question.
rm -rf "$work/cache/zav"
send "clear; cd $root/alpha; zav"
wait_for "Orvex Change Directory" || fail "browse: no screen"
keys Down Down
sleep 0.3
keys C-c
wait_for "Saving structure [Y/N] ?" || fail "Ctrl-C did not leave the browse"
keys C-c
sleep 0.5
expect_pwd "$root/alpha" "Ctrl-C in the browse"
[ -z "$(ls "$work/cache/zav" 2>/dev/null)" ] || fail "Ctrl-C in the question wrote the structure file"
send "clear; echo status=\$?"
wait_for "status=0" || fail "Ctrl-C: the browse did not end well"

# 80 x 24 is enough; 79 x 24 is not, and D: given then does not move the shell.
start 80 24
send "clear; zav"
wait_for "Orvex Change Directory" || fail "80 x 24: no screen"
wait_for "F1" || fail "80 x 24: no key bar"
keys Escape
answer_no
expect_pwd "$root" "80 x 24: Esc"
start 79 24
run "zav D:"
wait_for "status=1" && shows "at least 80 columns and 24 lines; found 79 columns and 24 lines" ||
  fail "79 x 24: no message with the sizes, or not status 1"
expect_pwd "$root" "a drive given on a refused terminal"

# Terminal types that cannot show the screen.
for term in dumb zav-no-such-terminal; do
  start 100 30 "$term"
  run "zav"
  wait_for "status=1" && shows "ZAV cannot use the terminal type \"$term\"" ||
    fail "TERM=$term: not refused with a message and status 1"
done

# No terminal at all.
(cd "$root" && env -i ZAV_REFRESH=0 PATH="$PATH" HOME="$work" TERM=xterm ZAV_DRIVES="C=$root" \
  XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
  setsid -w "$zav_bin" </dev/null >"$work/out" 2>"$work/err")
status=$?
[ $status -eq 1 ] || fail "no terminal: status $status"
grep -qF "at least 80 columns and 24 lines; found none" "$work/err" ||
  fail "no terminal: message '$(cat "$work/err")'"

# Without a terminal, as from cron: /U prints the report, /B writes the tree.
no_terminal() {
  (cd "$root" && env -i PATH="$PATH" HOME="$work" ZAV_DRIVES="C=$root" \
    XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
    setsid -w "$zav_bin" "$@" </dev/null >"$work/out" 2>"$work/err")
}
no_terminal /U
status=$?
[ $status -eq 0 ] || fail "/U with no terminal: status $status, $(cat "$work/err")"
for line in "Drive C:" " bytes formatted capacity." " bytes used." " bytes free."; do
  grep -qF -- "$line" "$work/out" || fail "/U with no terminal: no \"$line\" in '$(cat "$work/out")'"
done
rm -rf "$work/cache/zav"
no_terminal /B
status=$?
[ $status -eq 0 ] || fail "/B with no terminal: status $status, $(cat "$work/err")"
ls "$work/cache/zav/"*.tree >/dev/null 2>&1 || fail "/B with no terminal: no structure file"

finish "command-line"
