#!/bin/bash
# End to end: the real program in a real terminal (tmux): F8 opens the file
# window, Space tags a file, C copies it to a directory chosen on the tree,
# and the copy is on disk with its contents and its time.
# Usage: file_window_test.sh ZAV_BINARY
set -u
zav_bin=$1
. "$(dirname "$0")/harness.sh" file-window

root="$work/drive"
mkdir -p "$root/dst" "$root/src" "$work/cache"
printf 'first file\n' > "$root/src/a file.txt"
printf 'second file\n' > "$root/src/b.txt"
touch -d '2001-02-03 04:05:06' "$root/src/a file.txt"


env="env -i ZAV_REFRESH=0 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES=C=$root XDG_CACHE_HOME=$work/cache"
tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 -c "$root/src" "$env $zav_bin; sleep 30"
wait_for "Orvex Change Directory" || fail "no screen"
wait_for "C:\\src" || fail "the cursor is not on the start directory"
keys F8
wait_for " 2 files  " || fail "F8 did not open the file window"
keys Space
wait_for "[ Tagged:     4 K ]" || fail "Space did not tag the file"
keys c
wait_for "Choose target directory" || fail "C did not ask for the target"
keys Home Down
wait_for "C:\\dst" || fail "the cursor did not reach dst"
keys Enter
wait_for " 2 files  " || fail "the window did not come back after the copy"
keys Escape
wait_for "F8 View" || fail "Esc did not close the file window"
keys Escape
wait_for "Saving structure [Y/N] ?" || fail "no question about saving"
keys n
sleep 0.5

[ "$(cat "$root/dst/a file.txt" 2>/dev/null)" = "first file" ] || fail "the copy is not on disk"
[ "$(stat -c %Y "$root/dst/a file.txt" 2>/dev/null)" = "$(stat -c %Y "$root/src/a file.txt")" ] ||
  fail "the copy did not keep the modification time"
[ -e "$root/dst/b.txt" ] && fail "an untagged file was copied"
[ -e "$root/src/a file.txt" ] || fail "the source is gone"

finish "end-to-end"
