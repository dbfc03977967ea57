# The end-to-end tests' common ground, sourced by each of them:
#   . "$(dirname "$0")/harness.sh" NAME [SESSION]
# a scratch folder $work, a tmux server of the test's own (named after NAME)
# whose session SESSION (default e2e) the verbs below talk to, and the
# count of failures.  Without tmux the test is skipped (exit 77).
command -v tmux >/dev/null || { echo "tmux missing"; exit 77; }

work=$(mktemp -d "/tmp/zav-$1-XXXXXX")
socket="zav-$1-$$"
session=${2:-e2e}
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

# A jump's refresh child would change the cache behind a test's back.
export ZAV_REFRESH=0

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A sanitized build writes its reports (a leak, undefined behaviour) into
# $work/sanitizer.PID rather than onto a screen or stream a test may never
# read; the options the caller set are kept, and a test that builds its own
# environment passes both variables on.  finish fails on any report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$work/sanitizer"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$work/sanitizer"

screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
# wait_for TEXT [TENTHS]: polls the pane until TEXT shows (10 s unless told).
wait_for() {
  for _ in $(seq "${2:-100}"); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "--- screen while waiting for '$1':"; screen
  return 1
}
# send TEXT: types TEXT and Enter; keys KEY...: tmux key names.
send() { tmux -L "$socket" send-keys -t "$session" -l -- "$1"; tmux -L "$socket" send-keys -t "$session" Enter; }
keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }

# expect_pwd DIR WHAT: the shell in the pane now stands in DIR, compared
# byte for byte (a name may end in a newline).  Keys typed while the program
# is still ending are discarded with its type-ahead, so it asks again until
# the shell answers.
expect_pwd() {
  rm -f "$work/pwd"
  for _ in 1 2 3 4 5; do
    send "printf %s \"\$PWD\" > $work/pwd"
    for _ in $(seq 20); do [ -e "$work/pwd" ] && break 2; sleep 0.1; done
  done
  sleep 0.1
  local got; got=$(cat "$work/pwd" 2>/dev/null; printf x)
  got=${got%x}
  if [ "$got" != "$1" ]; then
    fail "$2: shell in '$got', expected '$1'"
    screen
  fi
}

# finish WHAT: the test's verdict, a sanitizer's report counted as a failure.
finish() {
  local report
  for report in "$work"/sanitizer*; do
    [ -e "$report" ] || continue
    fail "sanitizer report $report:"
    cat "$report"
  done
  [ "$failures" -eq 0 ] && echo "all $1 checks passed"
  exit $((failures > 0))
}
