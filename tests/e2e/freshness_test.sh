#!/bin/bash
# End to end: a tree kept in the structure file stays true.  A directory
# made after the save is found by `zav NAME` after one check (through the
# bash function, which then changes there); a name found nowhere is an
# error with exit status 1; the browse shows a directory made meanwhile
# once the cursor rests on its parent.
# Usage: freshness_test.sh ZAV_BINARY SHELL_DIR
set -u
zav_bin=$1
shell_dir=$2
. "$(dirname "$0")/harness.sh" freshness

root="$work/drive"
mkdir -p "$root/alpha/beta" "$root/gamma" "$root/repo/.git/objects" "$work/cache"

answer() {  # answer FILE: waits for the shell to write FILE, prints it
  for _ in $(seq 50); do [ -s "$1" ] && break; sleep 0.1; done
  cat "$1" 2>/dev/null
}

env="env -i ZAV_REFRESH=0 HOME=$work TERM=xterm-256color PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_BIN=$zav_bin ZAV_DRIVES='C=$root' XDG_CACHE_HOME=$work/cache"
tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 "$env bash --norc --noprofile"
sleep 0.5
send "source $shell_dir/zav.sh; cd $root"

# The first jump scans and keeps the tree; .git's contents stay out of it.
send "zav alp; echo \"status \$?\" > $work/s1"
[ "$(answer "$work/s1")" = "status 0" ] || fail "first jump: $(cat "$work/s1" 2>/dev/null)"
[ -s "$work/cache/zav/"*".tree" ] || fail "no structure file kept"
ls "$work/cache/zav/"*".times" >/dev/null 2>&1 || fail "no times file beside it"

# Made after the save: one check of the times finds it, and the shell goes there.
mkdir -p "$root/opt/newthing"
send "clear; cd $root; zav newthing; echo \"status \$? \$PWD\" > $work/s2"
[ "$(answer "$work/s2")" = "status 0 $root/opt/newthing" ] || fail "miss then hit: $(cat "$work/s2" 2>/dev/null)"
screen | grep -qF "Checking C:" || { fail "the check was not told"; screen; }
screen | grep -qF "Rescanning" && fail "the drive was scanned, its times known"

# Nowhere at all: after the check, the error and exit status 1.
send "clear; cd $root; zav nowhere 2> $work/err; echo \"status \$? \$PWD\" > $work/s3"
[ "$(answer "$work/s3")" = "status 1 $root" ] || fail "second miss: $(cat "$work/s3" 2>/dev/null)"
grep -qF "Unable to change directory" "$work/err" || fail "no error line: $(cat "$work/err")"

# .git is a leaf of the tree, and still a target.
send "clear; cd $root; zav .git; echo \"status \$? \$PWD\" > $work/s4"
[ "$(answer "$work/s4")" = "status 0 $root/repo/.git" ] || fail "jump to .git: $(cat "$work/s4" 2>/dev/null)"
send "clear; cd $root; zav objects 2>/dev/null; echo \"status \$?\" > $work/s5"
[ "$(answer "$work/s5")" = "status 1" ] || fail ".git's contents were scanned: $(cat "$work/s5" 2>/dev/null)"

# The browse: gamma gets a subdirectory; resting on gamma shows it.
mkdir -p "$root/gamma/fresh"
send "clear; cd $root; zav"
wait_for "Directories" || fail "browse did not start"
keys G A
sleep 1
wait_for "fresh" || fail "the browse did not show the new directory"
keys Escape
sleep 0.5
send "clear; cd $root; zav fresh; echo \"status \$? \$PWD\" > $work/s6"
[ "$(answer "$work/s6")" = "status 0 $root/gamma/fresh" ] || fail "the saved tree lacks it: $(cat "$work/s6" 2>/dev/null)"
screen | grep -qF "Rescanning" && fail "the saved tree needed a rescan"

# A hit in a tree checked over a minute ago: the jump ends at once (a pipe
# reading its output sees the end), and a detached child checks the tree and
# saves it, so a later jump knows the directory made meanwhile.  /N looks
# without saving, so the probe changes nothing.
mkdir -p "$root/gamma/late"
times=$(ls "$work/cache/zav/"*".times")
printf '\0\0\0\0\0\0\0\0' | dd of="$times" bs=1 seek=32 conv=notrunc status=none  # scanned: never
out=$(cd "$root" && eval "$env ZAV_REFRESH=1 \"\$zav_bin\" alp" 2>&1 | cat)
case "$out" in *"Changing to C:\alpha"*) ;; *) fail "the hit with a refresh: $out" ;; esac
refreshed=
for _ in $(seq 100); do
  probe=$(cd "$root" && eval "$env \"\$zav_bin\" /N late" 2>&1)
  case "$probe" in *Checking*) sleep 0.1 ;; *"Changing to C:\gamma\late"*) refreshed=1; break ;; *) break ;; esac
done
[ -n "$refreshed" ] || fail "no refresh kept gamma\\late: $probe"

finish "end-to-end"
