#!/bin/bash
# End to end, in bash, zsh and fish with the function loaded as the manual
# says: Tab after "zav pro" offers the names of the tree's directories that
# begin with "pro", the shortest paths first; a single one is completed
# (quoted where it holds a space), and an option completes as an option.
# Usage: completion_test.sh ZAV_BINARY
set -u
built=$1
. "$(dirname "$0")/harness.sh" completion sh

bindir="$work/bin"
mkdir -p "$bindir"
cp "$built" "$bindir/zav"
root="$work/drive"
mkdir -p "$root/projects/api" "$root/deep/er/profiles" "$root/Prose" "$root/my space/zzunique dir" "$work/cache"
env_vars=(HOME="$work" TERM=xterm-256color PATH="$bindir:$PATH" "ZAV_DRIVES=C=$root"
          XDG_CACHE_HOME="$work/cache" "PS1=$ " ENV=/dev/null
          ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
sleep 0.1  # past a clock tick of the directories' times
env -i "${env_vars[@]}" "$bindir/zav" /B api >/dev/null 2>&1

screen() { tmux -L "$socket" capture-pane -p -J -t sh; }

start() {
  tmux -L "$socket" kill-server 2>/dev/null && sleep 0.3
  local cmd
  printf -v cmd '%q ' env -i "${env_vars[@]}" "$@"
  tmux -L "$socket" -f /dev/null new-session -d -s sh -x 100 -y 30 "$cmd"
  tmux -L "$socket" set-option -g status off
  sleep 0.5
  case $1 in
    fish) send "zav --shell-function fish | source; cd $root" ;;
    zsh) send "autoload -Uz compinit; compinit -u; eval \"\$(zav --shell-function zsh)\"; cd $root" ;;
    *) send "bind 'set show-all-if-ambiguous on'; eval \"\$(zav --shell-function bash)\"; cd $root" ;;
  esac
  sleep 0.5
}

# tab TEXT: clears the screen, types TEXT and Tab.
tab() {
  send "clear"
  sleep 0.3
  tmux -L "$socket" send-keys -t sh -l -- "$1"
  tmux -L "$socket" send-keys -t sh Tab
  sleep 0.8
}
# abandon: the line typed is dropped.
abandon() { tmux -L "$socket" send-keys -t sh C-c; sleep 0.3; }

for shell in bash zsh fish; do
  case $shell in
    bash) command=(bash --norc --noprofile) ;;
    zsh) command=(zsh -f) ;;
    fish) command=(fish --no-config) ;;
  esac
  command -v "${command[0]}" >/dev/null || { echo "skipping $shell (not installed)"; continue; }
  start "${command[@]}"

  tab "zav pro"
  # fish shows the candidates below the line, the others after it.
  shown=$(screen)
  # fish itself offers only the names of the typed case when there are such.
  names="projects profiles"
  [ $shell = fish ] || names="$names Prose"
  for name in $names; do
    grep -q "$name" <<<"$shown" || fail "$shell: zav pro<Tab> did not offer $name"
  done
  abandon

  tab "zav proj"
  if [ $shell = fish ]; then
    wait_for "zav projects" 20 || fail "$shell: zav proj<Tab> did not complete"
  else
    wait_for "$ zav projects" 20 || fail "$shell: zav proj<Tab> did not complete"
  fi
  abandon

  tab "zav pros"
  wait_for "zav Prose" 20 || fail "$shell: zav pros<Tab> did not complete in the name's case"
  abandon

  tab "zav zzuniq"
  wait_for 'zav zzunique\ dir' 20 || fail "$shell: a name with a space was not completed quoted"
  abandon

  tab "zav --sh"
  wait_for "zav --shell-function" 20 || fail "$shell: an option did not complete"
  abandon
done

finish completion
