#!/bin/bash
# End to end: directories and files whose names hold control characters,
# escape sequences (one sets the terminal's title, one clears the screen),
# shell syntax, invalid UTF-8 and wide characters, in a real terminal
# (tmux).  The tree, the path row and the file window show each name in a
# visible form; not one byte of a name's control characters reaches the
# terminal (the pane's title stays, the screen is not cleared, the raw
# output holds none of them), and nothing runs from a name.
# Usage: hostile_names_test.sh ZAV_BINARY
set -u
zav_bin=$1
. "$(dirname "$0")/harness.sh" hostile-names

root="$work/drive"
mkdir -p "$root/H" "$work/cache"
esc_name=$(printf 'esc\033[2J\033]2;hacked\007')
(
  cd "$root/H" || exit 1
  mkdir -- '$(touch PWNED)' '`touch PWNED`' 'a;touch PWNED;b' -rf "it's \"quoted\"" \
    "$(printf 'new\nline')" "$(printf 'tab\there')" "$(printf 'cr\rhere')" "$esc_name" \
    "$(printf 'bad\377\376(')" 'back\slash' 'star*'
  touch -- "$esc_name/$(printf 'f\033]2;filetitle\007')" "$esc_name/$(printf 'g\033[31mred')" \
    "$esc_name/"'$(touch PWNED)'
)

env="env -i ZAV_REFRESH=0 HOME=$work TERM=xterm-256color LANG=C.UTF-8 PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES=C=$root XDG_CACHE_HOME=$work/cache"
# The program starts a moment late, so that the pipe records all it sends.
tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 -c "$root/H" "sleep 0.5; $env $zav_bin; sleep 30"
tmux -L "$socket" select-pane -t e2e -T untouched
tmux -L "$socket" pipe-pane -o -t e2e "cat > $work/sent"
pane() { tmux -L "$socket" display -p -t e2e "$1"; }

wait_for "Orvex Change Directory" || fail "no screen"
wait_for "cr♪here" || fail "a carriage return does not show as ♪"
for shown in "new◙line" "tab○here" "esc←[2J←]2;" "bad��(" "back⧵slash" '$(touch PWN~' "it's \"quote~"; do
  screen | grep -qF -- "$shown" || fail "the tree does not show $shown"
done
# The cursor on the name with the sequences: its whole path in the path row.
keys E S C
wait_for "C:\\H\\esc←[2J←]2;hacked•" || fail "the path row does not show the name's visible form"
keys F8
wait_for "f←]2;filetitle•" || fail "the file window does not show the file's visible form"
screen | grep -qF -- "g←[31mred" || fail "the file window does not show g←[31mred"
screen | grep -qF -- '$(touch PWNED)' || fail "the file window does not show \$(touch PWNED)"
[ "$(pane '#{pane_title}')" = untouched ] || fail "a name changed the terminal's title to $(pane '#{pane_title}')"
screen | grep -qF "Orvex Change Directory" || fail "a name cleared the screen"
keys Escape
wait_for "F8 View" || fail "Esc did not close the file window"
keys Escape
wait_for "Saving structure [Y/N] ?" || fail "no question about saving"
keys n
for _ in $(seq 50); do [ "$(pane '#{alternate_on}')" = 0 ] && break; sleep 0.1; done
sleep 0.3

[ "$(pane '#{pane_title}')" = untouched ] || fail "the title changed by the end"
# The raw output: no name's control characters, no name followed by its
# own escape sequence.  (Matched by the shell, as grep would split the
# newline.)
check_sent() {
  local LC_ALL=C raw sent
  sent=$(tr -d '\000' < "$work/sent"; printf .)
  for raw in "$(printf '\033]2;')" "$(printf 'cr\rhere')" "$(printf 'new\nline')" "$(printf 'new\r\nline')" "$(printf 'tab\there')" \
    "$(printf 'esc\033')" "$(printf 'g\033')" "$(printf 'bad\377')"; do
    [[ $sent == *"$raw"* ]] && fail "the terminal was sent $(printf %q "$raw")"
  done
}
check_sent
[ -s "$work/sent" ] || fail "nothing of the output was recorded"
find "$work" -name PWNED | grep -q . && fail "a name ran a command"

finish "end-to-end"
