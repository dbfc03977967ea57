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

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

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

# finish WHAT: the test's verdict.
finish() {
  [ "$failures" -eq 0 ] && echo "all $1 checks passed"
  exit $((failures > 0))
}
