#!/bin/bash
# End to end: host paths and host names as a user meets them in a real
# terminal (tmux), through the bash function: paths on the command line,
# names that hold control characters, the terminal's size, the structure
# file of a jump.
# Usage: host_paths_test.sh ZAV_BINARY SHELL_DIR
set -u
zav_bin=$1
shell_dir=$2
. "$(dirname "$0")/harness.sh" host-paths

root="$work/drive"
mkdir -p "$root/alpha/beta" "$root/gamma/delta" "$work/cache"


# start [COLS ROWS [EXTRA_ENV]]: a fresh bash with the function loaded, in $root.
start() {
  local cols=${1:-100} rows=${2:-30} extra=${3:-}
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  local env="env -i ZAV_REFRESH=0 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_BIN=$zav_bin ZAV_DRIVES='C=$root;H=$work' XDG_CACHE_HOME=$work/cache $extra"
  tmux -L "$socket" new-session -d -s e2e -x "$cols" -y "$rows" "$env bash --norc --noprofile"
  tmux -L "$socket" set-option -t e2e allow-rename on >/dev/null 2>&1
  sleep 0.3
  send "source $shell_dir/zav.sh; cd $root; clear"
}

# ---- Host paths on the command line --------------------------------------------
# An argument with a slash is a host path: exactly that directory.
mkdir -p "$work/projects/zav"
start
send "zav ~/projects"
wait_for "Changing to H:\\projects" || fail "zav ~/projects: not changed there"
expect_pwd "$work/projects" "zav ~/projects"
send "clear; cd $root/alpha; zav ../gamma/delta"
wait_for "Changing to C:\\gamma\\delta" || fail "zav ../gamma/delta: not changed there"
expect_pwd "$root/gamma/delta" "zav ../gamma/delta"
send "clear; zav $root/alpha/beta"
wait_for "Changing to C:\\alpha\\beta" || fail "zav ABSOLUTE: not changed there"
expect_pwd "$root/alpha/beta" "zav ABSOLUTE"
send "clear; zav /no/such/dir"
wait_for "Unable to change directory" || fail "zav /no/such/dir: no error"
expect_pwd "$root/alpha/beta" "zav /no/such/dir"

# ---- Names with control characters ------------------------------------------
# A directory named with a title sequence: printing its path must not
# retitle the terminal; the shell still gets the exact name.
evil="evil$(printf '\033]2;PWNED\007')x"
mkdir -p "$root/$evil"
rm -rf "$work/cache/zav"  # the tree kept by the jumps above lacks it
start
tmux -L "$socket" select-pane -t e2e -T before
send "zav evil"
wait_for "Changing to C:\\evil?]2;PWNED?x" || fail "control characters: not shown as '?'"
title=$(tmux -L "$socket" display-message -p -t e2e '#{pane_title}')
[ "$title" = before ] || fail "control characters: the terminal was retitled to '$title'"
expect_pwd "$root/$evil" "control characters: the exact directory"
rm -rf "${root:?}/$evil"

# ---- The terminal's height ----------------------------------------------------
# A ZAV value without H: keeps all of the terminal's rows, as no ZAV does.
start 100 30 "ZAV=EDITOR:vi"
send "zav"
wait_for "Directories" || fail "ZAV without H:: no screen"
row30=$(screen | sed -n 30p)
case $row30 in
  *"F1 Help"*) ;;
  *) fail "ZAV without H:: the key bar is not on the terminal's last row"; screen ;;
esac
keys Escape
sleep 0.5
screen | grep -qF "Saving structure [Y/N] ?" && keys n
wait_for "ZAV Version" || fail "ZAV without H:: Esc did not end the browse"

# ---- Long names on a wide terminal ----------------------------------------------
# The choice window grows with the terminal, so long paths keep their ends.
long=$(printf 'deep%.0s' $(seq 15))
mkdir -p "$root/longname-$long/end-one" "$root/longname-$long/end-two"
rm -rf "$work/cache/zav"
start 160 30
send "zav '*end-'"
wait_for "end-two" || fail "choice window: the ends of long paths are not shown"
screen | grep -qF "C:\\longname-$long\\end-one" || fail "choice window: a long path is cut"
keys Escape
sleep 0.5

# W: widens the outline's levels (W:30: 27 columns for a name): a
# 24-character name is shown whole, a longer one ends in "~".
mkdir -p "$root/twenty-five-characters-x/sub"
rm -rf "$work/cache/zav"
start 160 30 "ZAV=W:30"
send "zav"
wait_for "Directories" || fail "W:: no screen"
screen | grep -qF "twenty-five-characters-x" || fail "W:: a 24-character name is cut"
screen | grep -qF "longname-deepdeepdeepdeepd~" || fail "W:: a longer name does not end in ~"
keys Escape
sleep 0.5
screen | grep -qF "Saving structure [Y/N] ?" && keys n
wait_for "ZAV Version" || fail "W:: Esc did not end the browse"
rm -rf "$root/longname-$long" "$root/twenty-five-characters-x"

# ---- The structure file of a jump ------------------------------------------------
# A jump that had to scan keeps the tree: the next jump reads it.
rm -rf "$work/cache/zav"
start
send "zav alp"
wait_for "Changing to C:\\alpha" || fail "jump: no change"
[ -n "$(ls "$work/cache/zav" 2>/dev/null)" ] || fail "jump: the scanned tree was not kept"
send "clear; cd $root; zav gam"
wait_for "Changing to C:\\gamma" || fail "second jump: no change"
screen | grep -qF "Reading structure" && fail "second jump: scanned again"
expect_pwd "$root/gamma" "second jump"

# A save that fails says so on standard error; the jump still goes there.
rm -rf "$work/cache/zav"
echo "not a folder" > "$work/cache/zav"
send "clear; cd $root; zav alp 2> $work/err"
wait_for "Changing to C:\\alpha" || fail "failed save: no change"
expect_pwd "$root/alpha" "failed save"
grep -qF "Unable to save structure" "$work/err" || fail "failed save: not told on standard error"
rm -f "$work/cache/zav"

finish "end-to-end"
