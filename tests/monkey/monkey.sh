#!/bin/bash
# Random keys against the real program in tmux, on drives confined to a
# scratch folder.
#
#   monkey.sh [--seed N] [--keys N] [--replay LOG] [--keep] ZAV_BINARY
#
# Every key the command tables name (the tree's, the file window's), the
# moves, letters and answers to every question, Alt and Ctrl combinations,
# F-keys with and without modifiers, Enter and Esc, and resizes of the
# window from 20 x 5 to 300 x 100.  Drives C: and D: are folders of a
# fixture with nested folders, odd names and links; HOME, the cache and the
# chosen-directory file lie beside them, and every program ZAV would start
# (viewer, editor, archive lister, command shell, executed files) is `true`,
# so nothing external runs.  When the program ends it is started again, in
# a folder and with arguments of the seed's choosing.  The run fails on:
#   - a change in a sibling folder outside the drives (which links point at);
#   - a sanitizer report (they are written to a folder, not the screen);
#   - an end by a signal or with a status other than 0 and 1;
#   - a hang: keys left unread, or the processor busy, for 20 s.
# A failure prints the seed and the log of every action (keys, resizes,
# starts); --replay LOG plays such a log back, with the checks after the
# same keys (lines starting with # are notes).  --keep leaves the scratch
# folder.  The seed defaults to the time; --keys to 3000.
set -u

seed=$(date +%s)
key_count=3000
replay=""
keep=0
while [ $# -gt 1 ]; do
  case $1 in
    --seed) seed=$2; shift 2 ;;
    --keys) key_count=$2; shift 2 ;;
    --replay) replay=$(realpath "$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { sed -n '4p' "$0" | sed 's/^# *//'; exit 2; }
zav_bin=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }
command -v perl >/dev/null || { echo "perl missing"; exit 77; }

work=$(mktemp -d /tmp/zav-monkey-XXXXXX)
socket="zav-monkey-$$"
log="$work/actions.log"
reports="$work/sanitizer"
mkdir -p "$reports" "$work/home/.cache"
: > "$log"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  [ "$keep" -eq 1 ] && { echo "scratch folder kept: $work"; return; }
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

tm() { tmux -L "$socket" "$@"; }
pane() { tm display-message -p -t monkey "$1"; }

# ---- The fixture --------------------------------------------------------------

outside="$work/outside"
drive_c="$work/drive-c"
drive_d="$work/drive-d"

make_outside() {
  mkdir -p "$outside/sub/deeper"
  printf 'keep me\n' > "$outside/file.txt"
  printf 'secret\n' > "$outside/sub/secret.txt"
  chmod 600 "$outside/sub/secret.txt"
  printf '#!/bin/sh\necho ran > %s/ran\n' "$outside" > "$outside/script.sh"
  chmod 700 "$outside/script.sh"
  head -c 70000 /dev/zero > "$outside/sub/deeper/big.bin"
}

# make_drive ROOT: nested folders, files, odd names, links inside, links
# out to the sibling folder, a dangling and a looping link.
make_drive() {
  local root=$1 dir
  mkdir -p "$root"
  for dir in alpha/beta/gamma/delta/epsilon alpha/beta2 bravo/charlie "space name/inner" \
             "-dash" "quote'd" "UPPER/lower" "many"; do
    mkdir -p "$root/$dir"
  done
  mkdir -p "$root/$(printf 'new\nline')" "$root/$(printf 'caf\303\251')" "$root/$(printf 'bad\377byte')"
  mkdir -p "$root/$(printf 'x%.0s' $(seq 200))"
  for dir in alpha alpha/beta alpha/beta/gamma bravo "space name" "-dash" many; do
    printf 'text %s\n' "$dir" > "$root/$dir/read me.txt"
    printf 'data\n' > "$root/$dir/-leading.dat"
    head -c 5000 /dev/urandom > "$root/$dir/noise.bin"
    printf 'MZ' > "$root/$dir/prog.exe"
    : > "$root/$dir/empty"
  done
  for n in $(seq 30); do printf '%s\n' "$n" > "$root/many/file$n.txt"; mkdir -p "$root/many/d$n"; done
  printf 'ro\n' > "$root/alpha/readonly.txt"; chmod 444 "$root/alpha/readonly.txt"
  printf 'star\n' > "$root/bravo/st*r?.txt"
  printf 'nl\n' > "$root/bravo/$(printf 'name\nnl')"
  printf 'PK' > "$root/bravo/archive.zip"
  printf '#!/bin/sh\necho ran > %s/ran\n' "$outside" > "$root/bravo/tool.sh"
  chmod 755 "$root/bravo/tool.sh"
  ln -s ../alpha "$root/bravo/link-to-alpha"
  ln -s "read me.txt" "$root/alpha/link-to-file"
  ln -s "$outside" "$root/link-out"
  ln -s "$outside/file.txt" "$root/alpha/file-out.txt"
  ln -s "$outside/sub/secret.txt" "$root/bravo/secret-out.txt"
  ln -s "$outside/script.sh" "$root/bravo/script-out.sh"
  ln -s missing "$root/bravo/dangling"
  ln -s loop "$root/bravo/loop"
  mkfifo "$root/bravo/pipe"
}

make_drives() {
  chmod -R u+rwX "$drive_c" "$drive_d" 2>/dev/null
  rm -rf "$drive_c" "$drive_d"
  make_drive "$drive_c"
  make_drive "$drive_d"
  rm -rf "$drive_d/many"
}
entries() { find "$1" 2>/dev/null | wc -l; }

# The sibling folder's names, types, modes, owners, sizes, times, link
# targets and contents.
digest() {
  (cd "$outside" && find . -printf '%p %y %m %U %G %s %T@ %l\n' | sort &&
     find . -type f -exec sha256sum {} + | sort) | sha256sum
}

make_outside
make_drives
full_size=$(entries "$drive_c")
outside_digest=$(digest)

# ---- Starting the program -------------------------------------------------------

# Folders and arguments a start picks from: the first of each is the usual.
start_dirs=("$drive_c" "$drive_c/alpha/beta/gamma" "$drive_c/many" "$drive_c/space name"
            "$drive_c/-dash" "$drive_d/bravo" "$drive_c/bravo")
start_args=("" "" "" "" "" "" "D:" "/N" "/F *.txt" "/U" "al" "*e" "-- -dash" "/B" "C:\\many")
starts=0

# start DIR_INDEX ARGS_INDEX: the program, in a pane that stays when it ends.
start() {
  local dir=${start_dirs[$1]} args=${start_args[$2]}
  [ -d "$dir" ] || dir=$drive_c
  starts=$((starts + 1))
  rm -f "$work/status"
  cat > "$work/start.sh" <<EOF
trap : INT  # a Ctrl-C that ends the program must not end this script too
cd $(printf %q "$dir") || exit 99
env -i TERM="\$TERM" LANG=C.UTF-8 PATH="$PATH" HOME="$work/home" \
  XDG_CACHE_HOME="$work/home/.cache" ZAV_DRIVES="C=$drive_c;D=$drive_d" \
  ZAV_CWD_FILE="$work/home/cwd" COMSPEC=/bin/true SHELL=/bin/true \
  ZAV="BROWSER:true %;EDITOR:true %;ARCHIVER:true %" \
  ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:exitcode=23" \
  UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1" \
  $(printf %q "$zav_bin") $(set -f; printf '%q ' $args)
echo \$? > "$work/status"
EOF
  tm respawn-pane -k -t monkey "exec bash $work/start.sh"
  until_raw
}

# until_raw: waits until the program has taken the terminal (keys typed
# before that would reach a terminal no program reads yet), or has ended.
until_raw() {
  local tty
  for _ in $(seq 100); do
    tty=$(pane '#{pane_tty}')
    stty -F "$tty" -a 2>/dev/null | grep -q -- -icanon && return
    [ "$(pane '#{pane_dead}')" = 1 ] && return
    sleep 0.05
  done
}

# The n-th start's choice, from the seed alone (the keys' sequence does not
# depend on when the program happens to end).
next_start() {
  local n=$(( (seed * 7919 + starts * 104729) % 1000003 ))
  local args=$(( n % 3 == 0 ? n / 3 % ${#start_args[@]} : 0 ))
  if [ "$(entries "$drive_c")" -lt $((full_size / 2)) ]; then
    echo rebuild >> "$log"
    make_drives
  fi
  # Mostly in a terminal large enough: in a smaller one the program only
  # says so and ends.
  if [ $((n % 4)) -ne 0 ] && [ "$(pane '#{window_width} #{window_height}' |
                                  awk '{ print ($1 < 80 || $2 < 24) }')" = 1 ]; then
    echo "fit 100 30" >> "$log"
    act fit "100 30"
  fi
  echo "start $((n % ${#start_dirs[@]})) $args" >> "$log"
  start $((n % ${#start_dirs[@]})) $args
}

# ---- The keys ----------------------------------------------------------------------

# The tree's command keys, the file window's, the moves and the keys of the
# dialogs (tmux key names).
command_keys=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 M-f M-F5 M-F8 C-d Tab C-k C-l C-s C-t C-u
              M-r M-s Space a c d e m r s x Enter Escape)
move_keys=(Up Down Left Right Home End PPage NPage C-Home C-End C-PPage C-NPage C-Left C-Right
           IC DC BSpace)
answer_keys=(y n Y N Enter Escape)
ending_keys=(Escape Enter M-x C-c)
letters=(a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 5 9 . - _ '*' '?' '\' ':'
         '~' '"' "'" '$' '%' '[' ';' '/' A E M R S X)
# Ctrl: every letter but Z (a stop no shell here would continue) and the
# quit character.
ctrl_letters=(a b c d e f g h i j k l m n o p q r s t u v w x y)
sizes=("80 24" "79 24" "80 23" "20 5" "40 12" "100 30" "132 43" "200 60" "300 100" "81 25")

# pick LIST: one of its items, in $picked (no subshell: it would not move
# the shell's random sequence on).
pick() { local -n list=$1; picked=${list[RANDOM % ${#list[@]}]}; }
modifiers=("" "" "S-" "C-" "M-")

# One random action, as a log line, in $action.
random_action() {
  local r=$((RANDOM % 1000))
  if   [ $r -lt 300 ]; then pick command_keys; action="key $picked"
  elif [ $r -lt 480 ]; then pick move_keys; action="key $picked"
  elif [ $r -lt 700 ]; then
    if [ $r -lt 620 ]; then pick letters; action="lit $picked"; else pick answer_keys; action="key $picked"; fi
  elif [ $r -lt 760 ]; then pick letters; action="key M-$picked"
  elif [ $r -lt 820 ]; then pick ctrl_letters; action="key C-$picked"
  elif [ $r -lt 880 ]; then pick modifiers; action="key ${picked}F$((RANDOM % 12 + 1))"
  elif [ $r -lt 905 ]; then pick ending_keys; action="key $picked"
  elif [ $r -lt 930 ]; then pick sizes; action="resize $picked"
  elif [ $r -lt 940 ]; then action="resize $((RANDOM % 281 + 20)) $((RANDOM % 96 + 5))"
  else pick letters; action="lit $picked"
  fi
}

act() {
  local verb=$1 rest=$2
  case $verb in
    key) tm send-keys -t monkey "$rest"; [ "$rest" = C-c ] && ctrl_c=1 ;;
    lit) tm send-keys -t monkey -l -- "$rest" ;;
    resize|fit) tm resize-window -t monkey -x "${rest% *}" -y "${rest#* }" ;;
    resume) tm send-keys -t monkey C-q ;;
    start) start ${rest% *} ${rest#* } ;;
    rebuild) make_drives ;;
    ended) ;;  # how the program ended there, for the reader
  esac
}

# ---- Checks ------------------------------------------------------------------------

failed() {
  local kept="/tmp/zav-monkey-$seed.log"
  echo "FAIL: $*"
  echo "--- seed $seed, $starts starts; the screen:"
  tm capture-pane -p -t monkey 2>/dev/null
  echo "--- the action log:"
  cat "$log"
  cp "$log" "$kept"
  echo "--- replay: $0 --replay $kept $zav_bin"
  exit 1
}

# The bytes typed and not yet read by the program.
unread() {
  perl -e 'use Fcntl; sysopen(T, $ARGV[0], O_RDONLY|O_NOCTTY|O_NONBLOCK) or exit 1;
           my $n = pack("L", 0); ioctl(T, 0x541B, $n) or exit 1; print unpack("L", $n)' "$1"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# settle: waits until the program has read every key and sits idle, or has
# ended (then checks how, and starts it again).  20 s is a hang.
settle() {
  local tty pid ticks last=-1 round
  for round in $(seq 200); do
    if [ "$(pane '#{pane_dead}')" = 1 ]; then ended; ctrl_c=0; return; fi
    pid=$(pane '#{pane_pid}') tty=$(pane '#{pane_tty}')
    pid=$(cat "/proc/$pid/task/$pid/children" 2>/dev/null) pid=${pid%% *}
    ticks=$(cpu_ticks "$pid")
    [ "$(unread "$tty")" = 0 ] && [ "$ticks" = "$last" ] && { ctrl_c=0; return; }
    last=$ticks
    [ "$round" = 50 ] && restart_output "$tty"
    sleep 0.1
  done
  echo "--- $(unread "$tty") bytes unread; the terminal: $(stty -F "$tty" 2>/dev/null | tr '\n' ' ')"
  ps -s "$(pane '#{pane_pid}')" -o pid,ppid,stat,wchan:24,args
  failed "the program answers no key for 20 s"
}

# restart_output TTY: a Ctrl-S typed while a child had the terminal stops
# its output, and every later write of the program waits: after 5 s the
# monkey types Ctrl-Q, as a user would (logged, so a replay does the same).
restart_output() {
  stty -F "$1" -a 2>/dev/null | grep -qE '(^| )ixon( |$)' || return
  echo resume >> "$log"
  act resume ""
}

# ended: how the program ended (a status above 128 is an end by a signal),
# then a new start.
ended() {
  local status
  status=$(cat "$work/status" 2>/dev/null)
  echo "ended $status" >> "$log"
  # An end by SIGINT answers a Ctrl-C the terminal turned into one.
  [ "$status" = 130 ] && [ "$ctrl_c" -eq 1 ] && status=0
  [ "$status" = 0 ] || [ "$status" = 1 ] || failed "ended with status '$status'"
  check_reports
  [ -n "$replay" ] || next_start
}

check_reports() {
  local report
  for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "--- sanitizer report $report:"
    cat "$report"
    failed "a sanitizer report"
  done
}

# ---- The run ------------------------------------------------------------------------

tm -f /dev/null new-session -d -s monkey -x 100 -y 30 "sleep 600"
tm set-option -g status off
tm set-option -g remain-on-exit on
tm resize-window -t monkey -x 100 -y 30

done_keys=0
ctrl_c=0
if [ -n "$replay" ]; then
  echo "monkey: replaying $replay"
  while read -r verb rest; do
    case $verb in \#*) continue ;; esac  # a note for the reader
    [ "$verb" = ended ] || echo "$verb $rest" >> "$log"
    act "$verb" "$rest"
    # Only the random actions count, so the checks fall where they fell.
    case $verb in key|lit|resize) ;; *) continue ;; esac
    done_keys=$((done_keys + 1))
    [ $((done_keys % 16)) -eq 0 ] && settle
    sleep 0.01
  done < "$replay"
else
  echo "monkey: seed $seed, $key_count keys"
  RANDOM=$seed
  next_start
  while [ $done_keys -lt "$key_count" ]; do
    random_action
    echo "$action" >> "$log"
    act "${action%% *}" "${action#* }"
    done_keys=$((done_keys + 1))
    [ $((done_keys % 16)) -eq 0 ] && settle
    sleep 0.01
  done
fi
settle
tm kill-server
sleep 0.5
check_reports
[ "$(digest)" = "$outside_digest" ] || failed "the folder outside the drives changed"
[ -e "$outside/ran" ] && failed "a program from the fixture ran"
echo "monkey: seed $seed, $done_keys keys, $starts starts, $(grep -c '^rebuild' "$log") rebuilt drives, $(grep -c '^resume' "$log") outputs resumed, no fault"
