#!/bin/sh
# scripts/setup-debian with stand-ins for dpkg-query, apt-get, sudo and id:
# as root it runs apt-get itself (no sudo needed or present), as a user
# through sudo, and a user without sudo gets a clear message.
# Usage: setup_debian_test.sh SOURCE_DIR
set -u
script=$1/scripts/setup-debian
work=$(mktemp -d /tmp/zav-setup-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# bin: the few real tools the script uses, and the stand-ins.  Nothing else
# is on the PATH, so a real sudo cannot be found.
make_bin() {
  bin=$work/$1
  mkdir -p "$bin"
  ln -s "$(command -v grep)" "$bin/grep"
  printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"  # nothing is installed
  printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$bin/id"
  printf '#!/bin/sh\necho "apt-get $*" >>"$LOG"\n' >"$bin/apt-get"
  chmod +x "$bin/dpkg-query" "$bin/id" "$bin/apt-get"
  if [ "$2" = with-sudo ]; then
    printf '#!/bin/sh\necho "sudo" >>"$LOG"\nexec "$@"\n' >"$bin/sudo"
    chmod +x "$bin/sudo"
  fi
}

# run NAME UID BIN: runs the script; its status in status, its log in log.
run() {
  LOG=$work/$1.log FAKE_UID=$2 PATH=$3 /bin/sh "$script" >"$work/$1.out" 2>&1
  status=$?
  log=$(cat "$work/$1.log" 2>/dev/null)
}

make_bin nosudo without-sudo
make_bin sudo with-sudo

run root-nosudo 0 "$work/nosudo"
[ $status -eq 0 ] || fail "root without sudo: status $status: $(cat "$work/root-nosudo.out")"
echo "$log" | grep -q "^apt-get install" || fail "root without sudo: nothing installed"

run root-sudo 0 "$work/sudo"
echo "$log" | grep -q "^sudo" && fail "root: sudo used although not needed"
echo "$log" | grep -q "^apt-get install" || fail "root with sudo: nothing installed"

run user-sudo 1000 "$work/sudo"
[ $status -eq 0 ] || fail "user with sudo: status $status"
echo "$log" | grep -q "^sudo" || fail "user: apt-get not run through sudo"

run user-nosudo 1000 "$work/nosudo"
[ $status -eq 1 ] || fail "user without sudo: status $status, expected 1"
[ -z "$log" ] || fail "user without sudo: apt-get ran: $log"
grep -q "needs root" "$work/user-nosudo.out" || fail "user without sudo: no clear message: $(cat "$work/user-nosudo.out")"

[ $failures -eq 0 ] && echo "setup-debian checks passed"
exit $((failures > 0))
