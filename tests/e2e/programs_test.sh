#!/bin/bash
# End to end: the file search from the command line and the command shell,
# in a real terminal (tmux), through the bash function: /F with and without
# a match; Ctrl-D shows how to come back, Ctrl-C goes to the child and not
# to the program, a resize made in the shell is followed, exit comes back.
# Usage: programs_test.sh ZAV_BINARY SHELL_DIR
set -u
zav_bin=$1
shell_dir=$2
. "$(dirname "$0")/harness.sh" programs

root="$work/drive"
mkdir -p "$root/alpha/beta" "$root/gamma/delta" "$work/cache"
touch "$root/alpha/beta/Notes.TXT" "$root/gamma/notes.txt"


# start [EXTRA_ENV]: a fresh bash (100 x 30) with the function loaded, in $root.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  local env="env -i ZAV_REFRESH=0 LANG=C.UTF-8 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_BIN=$zav_bin ZAV_DRIVES='C=$root' XDG_CACHE_HOME=$work/cache ${1:-}"
  tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 "$env bash --norc --noprofile"
  sleep 0.3
  send "source $shell_dir/zav.sh; cd $root; clear"
}

# ---- /F -------------------------------------------------------------------------
start
send "zav /F notes.txt"
wait_for "Changing to C:\\alpha\\beta" || fail "/F: no change to the first match"
expect_pwd "$root/alpha/beta" "/F: the directory of the first match"
send "clear; zav /F 'no such file' || echo \"status \$?\""
wait_for "status 1" || fail "/F without match: not an error"
screen | grep -qF "File not found" || fail "/F without match: no 'File not found'"
expect_pwd "$root/alpha/beta" "/F without match: the directory is kept"

# ---- Ctrl-D -----------------------------------------------------------------------
# /bin/sh (no COMSPEC, no SHELL) reads no start-up file: the prompt says it.
send "cd $root; clear; zav"
wait_for "Orvex Change Directory" || fail "shell: no screen"
keys C-d
wait_for "Type exit to return to zav" || fail "shell: no message"
send "sleep 30"
sleep 0.5
keys C-c
sleep 0.5
send "cd /; echo still-in-the-shell"
wait_for "still-in-the-shell" || fail "shell: Ctrl-C ended more than the child"
tmux -L "$socket" resize-window -t e2e -x 120 -y 35
sleep 0.5
send "exit"
wait_for "Orvex Change Directory" || fail "shell: exit did not come back"
sleep 0.5
# The screen follows the size the terminal got in the shell.
rule=$(printf '─%.0s' $(seq 120))
screen | grep -qx -- "$rule" || { fail "shell: the screen does not fill 120 columns"; screen; }
[ "$(screen | wc -l)" -ge 35 ] || fail "shell: the screen has fewer than 35 rows"
screen | grep -qF "F9 Search" || fail "shell: no key bar after the resize"
# The shell's "cd /" is its own: Enter keeps the start directory (a
# question about saving the structure may come first).
keys Enter
for _ in $(seq 20); do
  screen | grep -qF "Saving structure [Y/N] ?" && { keys n; break; }
  screen | grep -qF "ZAV Version" && break
  sleep 0.1
done
expect_pwd "$root" "shell: the directory the shell was left in"

# A shell whose start-up files may set the prompt: the message comes first.
if [ -e /etc/bash.bashrc ] || [ -e /etc/bashrc ]; then
  start "COMSPEC=/bin/bash"
  send "zav"
  wait_for "Orvex Change Directory" || fail "bash shell: no screen"
  keys C-d
  wait_for "Type exit to return to zav" || fail "bash shell: no message"
  send "exit"
  wait_for "Orvex Change Directory" || fail "bash shell: exit did not come back"
  keys Escape
  sleep 0.5
fi

# The file window on a match: Enter views the file with a real pager, which
# has the terminal to itself (Ctrl-C goes to it); X runs a program with
# its parameters and waits for a key.
if command -v less >/dev/null; then
  echo "hello from the notes" > "$root/alpha/beta/Notes.TXT"
  printf '#!/bin/sh\necho "ran with $1"\n' > "$root/gamma/run me"
  chmod +x "$root/gamma/run me"
  start "ZAV='BROWSER:less %'"
  send "zav"
  wait_for "Orvex Change Directory" || fail "pager: no screen"
  keys F9
  wait_for "File to search" || fail "pager: no prompt"
  send "notes.txt"
  wait_for "Notes" || fail "pager: no file window on the match"
  keys Enter
  wait_for "hello from the notes" || fail "pager: the file is not shown"
  keys C-c
  sleep 0.3
  keys q
  wait_for "One file" || fail "pager: the file window did not come back"
  wait_for "Orvex Change Directory" || fail "pager: the screen did not come back"
  keys Escape
  sleep 0.3
  keys F9
  wait_for "File to search" || fail "execute: no prompt"
  keys C-y
  send "run me"
  wait_for "run me" || fail "execute: no file window"
  keys x
  wait_for "Parameters" || fail "execute: no parameters asked"
  send "Mixed"
  wait_for "ran with Mixed" || fail "execute: the program did not run with its parameter"
  wait_for "Hit any key to return to zav" || fail "execute: no key wait"
  keys x
  wait_for "Orvex Change Directory" || fail "execute: the screen did not come back"
  keys Escape
  sleep 0.3
  keys Escape
  sleep 0.5
fi

# A missing interpreter: the DOS error and the key wait, then the screen.
start "COMSPEC=$work/no-such-shell"
send "zav"
wait_for "Orvex Change Directory" || fail "missing shell: no screen"
keys C-d
wait_for "Dos error number : 2" || fail "missing shell: no error number"
wait_for "Hit any key to return to zav" || fail "missing shell: no key wait"
keys x
wait_for "Orvex Change Directory" || fail "missing shell: the key did not come back"
keys Escape

finish "end-to-end"
