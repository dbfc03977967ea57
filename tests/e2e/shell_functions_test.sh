#!/bin/bash
# End to end: the real program in a real terminal (tmux), started through
# the shell functions; reads the screen and the shell's directory after.
# Usage: shell_functions_test.sh ZAV_BINARY SHELL_DIR
set -u
zav_bin=$1
shell_dir=$2
. "$(dirname "$0")/harness.sh" shell-functions

root="$work/drive"
mkdir -p "$root/alpha/beta" "$root/gamma/delta" "$root/Src/zav" "$work/cache" "$root/with space" \
  "$root/gamma/webserv" "$root/gamma/swim"


# start SHELL: a fresh session running that shell with the function loaded.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.5
  local env="env -i ZAV_REFRESH=0 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_BIN=$zav_bin ZAV_DRIVES='C=$root;D=$root/gamma' XDG_CACHE_HOME=$work/cache"
  case $1 in
    bash) tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 "$env bash --norc --noprofile" ;;
    zsh) tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 "$env zsh -f" ;;
    fish) tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 "$env fish --no-config" ;;
  esac
  sleep 0.5
  if [ "$1" = fish ]; then
    send "source $shell_dir/zav.fish; cd $root"
  else
    send "source $shell_dir/zav.sh; cd $root"
  fi
}

for sh in bash zsh fish; do
  command -v $sh >/dev/null || { echo "skipping $sh (not installed)"; continue; }
  start $sh
  send "zav gam"
  wait_for "Changing to C:\\gamma" || fail "$sh: zav NAME said nothing"
  expect_pwd "$root/gamma" "$sh: zav NAME"
  send "cd $root"
done

# The README's quoted examples reach the program as they are in every
# shell (D: is $root/gamma): zsh would refuse an unquoted *serv, fish would
# take a lone \ as a line continuation and reads '\\' as one backslash.
readme=$(dirname "$0")/../../README.md
for sh in bash zsh fish; do
  command -v $sh >/dev/null || continue
  start $sh
  send "cd $root/gamma/delta"
  root_example="zav '\\'"
  [ $sh = fish ] && root_example="zav '\\\\'"
  for example in "zav '*serv'=webserv" "zav '?WIM'=swim" "$root_example="; do
    command=${example%%=*} target=${example#*=}
    grep -qF -- "    $command " "$readme" || fail "README: no example '$command'"
    send "clear; $command"
    expect_pwd "$root/gamma${target:+/$target}" "$sh: $command"
    send "cd $root/gamma/delta"
  done
done

# Browse: type a prefix, Enter, and the shell is there (bash and zsh).
for sh in bash zsh; do
  command -v $sh >/dev/null || { echo "skipping $sh (not installed)"; continue; }
  start $sh
  # The jumps above kept the tree they scanned: without it the browse asks.
  [ $sh = bash ] && rm -rf "$work/cache/zav"
  send "zav"
  wait_for "Orvex Change Directory" || fail "$sh browse: no screen"
  wait_for "Directories" || fail "$sh browse: no status row"
  keys b e
  wait_for "C:\\alpha\\beta" || fail "$sh browse: the prefix did not move the cursor"
  keys Enter
  # The first run scanned the tree and has no structure file yet: the
  # question, answered Y.  The second reads the file and asks nothing.
  if [ $sh = bash ]; then
    wait_for "Saving structure [Y/N] ?" || fail "browse: no question about saving"
    keys y
  fi
  expect_pwd "$root/alpha/beta" "$sh browse: prefix and Enter"
  [ -n "$(ls "$work/cache/zav" 2>/dev/null)" ] || fail "$sh browse: no structure file"
done

# Esc leaves the shell where it was.
start bash
send "cd $root/alpha"
send "zav"
wait_for "Orvex Change Directory" || fail "browse: no screen"
keys Down Down
sleep 0.3
keys Escape
sleep 0.5
expect_pwd "$root/alpha" "browse: Esc"

# A drive prefix: D: is $root/gamma; Enter keeps its start directory.
send "cd $root"
send "zav D:"
wait_for "Orvex Change Directory" || fail "drive prefix: no screen"
keys Enter
wait_for "Saving structure [Y/N] ?" || fail "drive prefix: no question about saving"
keys n
expect_pwd "$root/gamma" "browse: drive prefix and Enter"

# The usage note ends the program and leaves the shell where it was.
send "zav /?"
wait_for "Options accepted:" || fail "usage note not shown"
expect_pwd "$root/gamma" "usage note"

finish "end-to-end"
