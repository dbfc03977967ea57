#!/bin/bash
# End to end: ZAV on terminals that are not the usual one (tmux).
#  - Made smaller than 80 x 24 in the browse, the help window, the file
#    window and the track mode: a notice of the size needed instead of a cut
#    screen, keys dropped meanwhile, and the same place back when it grows.
#  - Under a locale that is not UTF-8 (LANG=C, LANG=POSIX): not one byte
#    beyond ASCII is sent; boxes come from the terminal's line-drawing set.
#  - Without colours (TERM=xterm-mono, NO_COLOR): no colour is sent, the
#    cursor bar is reverse video.
# Usage: terminal_test.sh ZAV_BINARY
set -u
zav_bin=$(realpath "$1")
. "$(dirname "$0")/harness.sh" terminal term

root="$work/drive"
mkdir -p "$root/src/inner" "$root/dst" "$work/cache"
printf 'small\n' > "$root/src/small.txt"
printf 'accent\n' > "$root/src/caf$(printf '\303\251').txt"

size() { tmux -L "$socket" resize-window -t "$session" -x "$1" -y "$2"; }

# start VARIABLE=VALUE...: ZAV at 100 x 30 in $root/src with these variables;
# everything the pane is sent goes to $work/raw.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  rm -f "$work/raw"
  local env="env -i ZAV_REFRESH=0 HOME=$work PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES=C=$root XDG_CACHE_HOME=$work/cache $*"
  tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
    "cd $root/src; sleep 0.5; $env $zav_bin; sleep 60"
  tmux -L "$socket" set-option -g status off
  size 100 30
  tmux -L "$socket" pipe-pane -o -t "$session" "cat > $work/raw"
  wait_for "F8 View" >/dev/null || fail "$*: no browse screen"
}

# ---- Smaller than 80 x 24 and back ------------------------------------------

notice="ZAV needs a terminal"
# shrink PLACE MARK: the notice while small, the place (MARK) back after.
shrink() {
  local place=$1 mark=$2
  wait_for "$mark" >/dev/null || fail "$place: '$mark' is not shown"
  for small in "79 30" "100 23" "50 12"; do
    size $small
    wait_for "$notice" 30 >/dev/null || fail "$place at $small: no notice of the size needed"
    screen | grep -qF -- "$mark" && fail "$place at $small: the cut screen still shows"
    keys Escape  # dropped: nobody can see what it would do
    sleep 0.3
    size 100 30
    wait_for "$mark" 30 >/dev/null || fail "$place at $small: the place did not come back"
    screen | grep -qF -- "$notice" && fail "$place at $small: the notice stays"
  done
}

start LANG=C.UTF-8 TERM=xterm-256color
shrink "the browse" "F8 View"
keys F1
shrink "the help window" "Press any key"
keys Escape
sleep 0.3  # the key that closes the help takes the keys typed with it
keys F8
shrink "the file window" "ttributes"
keys Escape
wait_for "F8 View" >/dev/null
keys C-t
shrink "the track mode" "Walk the tree"

# ---- Locales without UTF-8 ----------------------------------------------------

# The browse, the help window and the file window with a name beyond ASCII.
show_all() {
  keys F1
  wait_for "Press any key" >/dev/null || fail "$1: no help window"
  keys Escape
  sleep 0.3
  keys F8
  wait_for "Attributes" >/dev/null || fail "$1: no file window"
  sleep 0.3
}

for locale in LANG=C LANG=POSIX "LANG=C.UTF-8 LC_ALL=C"; do
  start $locale TERM=xterm-256color
  show_all "$locale"
  LC_ALL=C grep -q '[^ -~[:cntrl:]]' "$work/raw" && fail "$locale: bytes beyond ASCII were sent"
  tmux -L "$socket" capture-pane -e -p -t "$session" | grep -q $'\x0e' ||
    fail "$locale: the boxes are not from the line-drawing set"
done
start LANG=C.UTF-8 TERM=xterm-256color
show_all "LANG=C.UTF-8"
grep -qF "─" "$work/raw" || fail "LANG=C.UTF-8: the boxes are not sent as UTF-8"
grep -qF "café" "$work/raw" || fail "LANG=C.UTF-8: the name beyond ASCII is not sent as it is"

# ---- No colours -----------------------------------------------------------------

# The colour parameters of every SGR sequence sent (39 and 49, the
# terminal's own colours, do not count).
colours_sent() {
  grep -aoE $'\e\\[[0-9;]*m' "$work/raw" | tr -d '\033[m' | tr ';' '\n' |
    grep -xE '3[0-8]|4[0-8]|9[0-7]|10[0-7]' | sort -u | tr '\n' ' '
}
for setting in "TERM=xterm-mono" "TERM=xterm-256color NO_COLOR=1"; do
  start LANG=C.UTF-8 $setting
  show_all "$setting"
  sent=$(colours_sent)
  [ -z "$sent" ] || fail "$setting: colours were sent ($sent)"
  grep -aqE $'\e\\[([0-9;]*;)?7(;[0-9;]*)?m' "$work/raw" || fail "$setting: no reverse video for the bars"
done
start LANG=C.UTF-8 TERM=xterm-256color
[ -n "$(colours_sent)" ] || fail "xterm-256color: no colours at all"

finish terminal
