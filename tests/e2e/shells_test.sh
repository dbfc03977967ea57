#!/bin/bash
# End to end, in every shell a function is kept for (bash, zsh, fish, dash,
# busybox sh, ksh): the function loaded the way the manual says (eval of
# "zav --shell-function SHELL", "| source" for fish), from a program
# installed in a directory whose name holds a space and quotes and that is
# not on the PATH.  In a real terminal (tmux): Enter, a jump, a host path,
# /F and Esc leave the shell where they should, also in directories whose
# names hold spaces, quotes or end in a newline; every argument reaches the
# program unchanged, and the function returns the program's exit status.
# Without the function, a choice ends with the hint, on a terminal only.
# Usage: shells_test.sh ZAV_BINARY
set -u
built=$1
. "$(dirname "$0")/harness.sh" shells sh

# The program, "installed" where no PATH leads.
bindir="$work/opt/my \"tools\"/it's here"
mkdir -p "$bindir"
cp "$built" "$bindir/zav"
zav_bin="$bindir/zav"

root="$work/drive"
quoted="$root/it's \"quoted\""
spaced="$root/with space/and more"
newline="$root/trailing
"
mkdir -p "$root/alpha/beta" "$root/gamma/delta" "$quoted" "$spaced" "$newline" "$work/cache"
: >"$spaced/needle.txt"
# A stand-in that records its arguments, one per line between markers, and
# ends with status 3.
stub="$work/stub"
printf '#!/bin/sh\nfor a in "$@"; do printf "<%%s>\\n" "$a"; done >"%s"\nexit 3\n' "$work/args" >"$stub"
chmod +x "$stub"

env_vars=(HOME="$work" TERM=xterm-256color PATH="$PATH" "ZAV_DRIVES=C=$root"
          XDG_CACHE_HOME="$work/cache" "PS1=$ " ENV=/dev/null
          ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
# The structure file, so that no browse asks about saving it.
env -i ZAV_REFRESH=0 "${env_vars[@]}" "$zav_bin" /B alpha >/dev/null 2>&1

screen() { tmux -L "$socket" capture-pane -p -J -t sh; }

# start SHELL...: a fresh session running that shell, the function loaded,
# standing in $root.
start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  local cmd
  printf -v cmd '%q ' env -i ZAV_REFRESH=0 "${env_vars[@]}" "$@"
  tmux -L "$socket" -f /dev/null new-session -d -s sh -x 100 -y 30 "$cmd"
  tmux -L "$socket" set-option -g status off
  sleep 0.5
  local program
  printf -v program '%q' "$zav_bin"
  if [ "$1" = fish ]; then
    send "$program --shell-function fish | source; cd $root"
  else
    send "eval \"\$($program --shell-function $shell)\"; cd $root"
  fi
}

# expect_status N WHAT: the last command ended with status N.
expect_status() {
  rm -f "$work/status"
  send "echo $status_var > $work/status"
  for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
  [ "$(cat "$work/status" 2>/dev/null)" = "$1" ] || fail "$shell: $2: status '$(cat "$work/status" 2>/dev/null)', expected $1"
}

# program_pid: the program's process, a child of the pane's shell.
program_pid() {
  local shell_pid
  shell_pid=$(tmux -L "$socket" display -p -t sh '#{pane_pid}')
  for _ in $(seq 50); do pgrep -P "$shell_pid" -x zav && return; sleep 0.1; done
}

alternate() { tmux -L "$socket" display -p -t sh '#{alternate_on}'; }

# expect_terminal_given_back WHAT: the pane left the alternate screen, and
# a command the shell runs finds the terminal's modes as they should be.
expect_terminal_given_back() {
  [ "$(alternate)" = 0 ] ||
    fail "$1: the alternate screen is still on"
  rm -f "$work/modes"
  send "stty -a > $work/modes"
  for _ in $(seq 50); do [ -s "$work/modes" ] && break; sleep 0.1; done
  local modes
  modes=$(tr ' ;' '\n\n' < "$work/modes" 2>/dev/null | grep -xE -- '-?(echo|icanon|isig)' | sort | tr '\n' ' ')
  [ "$modes" = "echo icanon isig " ] || fail "$1: the terminal's modes are '$modes'"
}

# Written alike for every shell: fish reads \' inside single quotes as a
# quote, so the backslash goes in double quotes.
args_line=$(cat <<'EOF'
clear; zav 'a b' '' '*' 'x"y' "it's" -n "\\" ' lead'
EOF
)
tested=""
for shell in bash zsh fish dash busybox ksh; do
  case $shell in
    bash) command=(bash --norc --noprofile) ;;
    zsh) command=(zsh -f) ;;
    fish) command=(fish --no-config) ;;
    busybox) command=(busybox sh) ;;
    *) command=("$shell") ;;
  esac
  command -v "${command[0]}" >/dev/null || { echo "skipping $shell (not installed)"; continue; }
  [ $shell = busybox ] && ! busybox sh -c true 2>/dev/null && { echo "skipping busybox (no sh)"; continue; }
  status_var='$?'
  [ $shell = fish ] && status_var='$status'
  start "${command[@]}"

  # Browse: a typed prefix and Enter.
  send "clear; zav"
  wait_for "Directories" || fail "$shell: browse: no screen"
  keys b e
  wait_for "C:\\alpha\\beta" || fail "$shell: browse: the prefix did not move the cursor"
  keys Enter
  expect_pwd "$root/alpha/beta" "$shell: browse, prefix and Enter"
  expect_status 0 "browse, Enter"

  # Esc leaves the shell where it was.
  send "clear; zav"
  wait_for "Directories" || fail "$shell: browse: no screen"
  keys Home Down Down
  sleep 0.3
  keys Escape
  # Esc alone, not the start of a key sequence with what the shell is sent.
  sleep 0.5
  expect_pwd "$root/alpha/beta" "$shell: browse, Esc"
  expect_status 0 "browse, Esc"

  # Killed outright, the program cannot give the terminal back: the
  # function does, and keeps the status (ksh reports a signal as 256 + it).
  send "clear; zav"
  wait_for "Directories" || fail "$shell: browse: no screen"
  kill -KILL "$(program_pid)"
  # Typed before the function has put the modes back, a line would be read raw.
  for _ in $(seq 50); do [ "$(alternate)" = 0 ] && break; sleep 0.1; done
  sleep 0.3
  killed=137
  [ $shell = ksh ] && killed=265
  expect_status $killed "killed by SIGKILL"
  expect_terminal_given_back "$shell: killed by SIGKILL"

  # A jump by name, also to a name with quotes and a space.
  send "clear; zav gam"
  wait_for "Changing to C:\\gamma" || fail "$shell: zav gam said nothing"
  expect_pwd "$root/gamma" "$shell: zav gam"
  send "clear; zav '*s \"quo'"
  wait_for "Changing to C:\\it's \"quoted\"" || fail "$shell: the jump to a quoted name said nothing"
  expect_pwd "$quoted" "$shell: jump to a name with quotes"

  # A directory whose name ends in a newline.
  send "clear; zav trailing"
  wait_for "Changing to C:\\trailing" || fail "$shell: the jump to a name ending in a newline said nothing"
  expect_pwd "$newline" "$shell: jump to a name ending in a newline"

  # A host path with spaces.
  send "clear; zav '$spaced'"
  wait_for "Changing to C:\\with space\\and more" || fail "$shell: the host path said nothing"
  expect_pwd "$spaced" "$shell: host path with spaces"

  # /F: the directory of a file, from the root.
  send "cd $root; clear; zav /F needle.txt"
  wait_for "Changing to C:\\with space\\and more" || fail "$shell: /F said nothing"
  expect_pwd "$spaced" "$shell: /F needle.txt"

  # A failure: status 1, and the shell stays.
  send "clear; zav nothing-is-called-so"
  wait_for "Unable to change directory" || fail "$shell: a jump without a match said nothing"
  expect_status 1 "a jump without a match"
  expect_pwd "$spaced" "$shell: a jump without a match"

  # Every argument reaches the program as it was, and its status comes back.
  rm -f "$work/args"
  if [ $shell = fish ]; then send "set -gx ZAV_BIN $stub"; else send "export ZAV_BIN=$stub"; fi
  send "$args_line"
  expect_status 3 "the program's own status"
  expected=$'<a b>\n<>\n<*>\n<x"y>\n<it\'s>\n<-n>\n<\\>\n< lead>'
  [ "$(cat "$work/args" 2>/dev/null)" = "$expected" ] ||
    fail "$shell: arguments reached the program as: $(cat "$work/args" 2>/dev/null)"
  if [ $shell = fish ]; then send "set -e ZAV_BIN"; else send "unset ZAV_BIN"; fi
  expect_pwd "$spaced" "$shell: the stand-in program"

  # The function leaves no helper variables behind.
  send "clear; echo vars=\${_zav_bin-}\${_zav_file-}\${_zav_dir-}\${_zav_modes-}:"
  [ $shell = fish ] || { wait_for "vars=:" || fail "$shell: the function left variables set"; }
  tested="$tested $shell"
done

# Without the function the shell cannot follow: the hint after the version
# line, naming the user's shell, on a terminal only.
start bash --norc --noprofile
send "clear; SHELL=/bin/zsh command $(printf '%q' "$zav_bin") gamma"
wait_for "To cd there, add to ~/.zshrc: eval \"\$(zav --shell-function zsh)\"" ||
  fail "no hint after a jump without the function"
env -i ZAV_REFRESH=0 "${env_vars[@]}" SHELL=/bin/bash "$zav_bin" gamma >"$work/out" 2>&1
grep -q "To cd there" "$work/out" && fail "the hint went to a file"
grep -q "Changing to" "$work/out" || fail "the jump said nothing: $(cat "$work/out")"

echo "shells tested:$tested"
finish "shell"
