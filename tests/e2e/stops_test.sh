#!/bin/bash
# End to end: stopping ZAV (Ctrl-Z, SIGTSTP) from a job-control shell in a
# real terminal (tmux), in every phase: while it browses, while it takes the
# terminal and while it gives it back (each hand-over held open by
# ZAV_TEST_HANDOVER_PAUSE_MS).  Stopped, the shell has its screen and modes;
# after fg the browse is drawn again, and after the end the terminal is the
# shell's, with nothing left hanging.
# Usage: stops_test.sh ZAV_BINARY
set -u
zav_bin=$(realpath "$1")
. "$(dirname "$0")/harness.sh" stops stop

root="$work/drive"
mkdir -p "$root/src" "$work/cache"
pause_ms=1500

env_vars=(HOME="$work" TERM=xterm-256color PATH="$PATH" LANG=C.UTF-8 "ZAV_DRIVES=C=$root"
          XDG_CACHE_HOME="$work/cache" ASAN_OPTIONS="${ASAN_OPTIONS:-}"
          UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
# The structure file, so that no end asks about saving it.
env -i "${env_vars[@]}" "$zav_bin" /B src >/dev/null 2>&1

# start: an interactive bash in a fresh terminal, standing in $root/src.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  local cmd
  printf -v cmd '%q ' env -i "${env_vars[@]}" "PS1=$ " bash --norc --noprofile -i
  tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 "$cmd"
  tmux -L "$socket" set-option -g status off
  send "cd $root/src"
}

# run_zav: ZAV in the foreground, its status written to $work/status when
# it has ended (bash itself would go on at once when it stops).
run_zav() {
  rm -f "$work/status"
  send "clear; sh -c 'ZAV_TEST_HANDOVER_PAUSE_MS=$pause_ms \"\$0\"; echo status=\$? > $work/status' $zav_bin"
}

program_pid() {
  local sh_pid
  sh_pid=$(pgrep -P "$(tmux -L "$socket" display -p -t "$session" '#{pane_pid}')")
  pgrep -P "$sh_pid"
}

alternate() { tmux -L "$socket" display -p -t "$session" '#{alternate_on}'; }

# wait_alternate STATE: polls until the pane's alternate screen is 1 or 0.
wait_alternate() {
  for _ in $(seq 200); do [ "$(alternate)" = "$1" ] && return 0; sleep 0.01; done
  return 1
}

# shells_terminal WHAT: the pane left the alternate screen, and a command
# the shell runs finds the terminal's modes as they should be.
shells_terminal() {
  [ "$(alternate)" = 0 ] || fail "$1: the alternate screen is on"
  rm -f "$work/modes"
  send "stty -a > $work/modes"
  for _ in $(seq 50); do [ -s "$work/modes" ] && break; sleep 0.1; done
  local modes
  modes=$(tr ' ;' '\n\n' < "$work/modes" 2>/dev/null | grep -xE -- '-?(echo|icanon|isig)' | sort | tr '\n' ' ')
  [ "$modes" = "echo icanon isig " ] || fail "$1: the terminal's modes are '$modes'"
}

# stopped WHAT: the program is stopped, and the shell has its terminal.
# (The shell's notice may go to the program's screen before it is left.)
stopped() {
  local pid state=
  pid=$(program_pid)
  for _ in $(seq 100); do
    state=$(ps -o stat= -p "$pid" 2>/dev/null)
    case $state in T*) break ;; esac
    sleep 0.1
  done
  case $state in T*) ;; *) fail "$1: the program did not stop ('$state')" ;; esac
  wait_alternate 0
  sleep 0.3
  shells_terminal "$1, stopped"
}

# ended WHAT: after fg the program ended with status 0 and the terminal
# is the shell's again.
ended() {
  for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.1; done
  [ "$(cat "$work/status" 2>/dev/null)" = "status=0" ] ||
    fail "$1: ended with '$(cat "$work/status" 2>/dev/null)'"
  shells_terminal "$1, ended"
}

# Ctrl-Z while the terminal is given back: it takes effect once the end is
# complete, and fg lets the program finish.
start
run_zav
wait_for "F8 View" >/dev/null || fail "the browse did not start"
keys Enter
wait_alternate 0 || fail "the end did not leave the alternate screen"
keys C-z
stopped "Ctrl-Z at the end"
send "fg"
ended "Ctrl-Z at the end"

# Ctrl-Z while the terminal is taken: the program gives it back to stop,
# and takes it again on fg.
start
run_zav
sleep 0.5  # within the pause before the program modes are set
keys C-z
stopped "Ctrl-Z at the start"
send "fg"
wait_for "F8 View" >/dev/null || fail "Ctrl-Z at the start: no browse after fg"
keys Enter
ended "Ctrl-Z at the start"

# SIGTSTP to the job during the browse, as the terminal would send it
# (Ctrl-Z itself is a key there).
start
run_zav
wait_for "F8 View" >/dev/null || fail "the browse did not start"
kill -TSTP -- -"$(ps -o pgid= -p "$(program_pid)" | tr -d ' ')"
stopped "SIGTSTP in the browse"
send "clear; fg"
wait_alternate 1 || fail "SIGTSTP in the browse: fg did not take the terminal again"
wait_for "F8 View" >/dev/null || fail "SIGTSTP in the browse: the browse is not drawn again"
keys Enter
ended "SIGTSTP in the browse"

finish stops
