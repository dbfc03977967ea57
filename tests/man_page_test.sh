#!/bin/sh
# The manual page: mandoc and groff find nothing to warn about, and man
# renders it for an 80-column terminal without a message.
# Usage: man_page_test.sh MANUAL_PAGE
set -u
page=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
checked=0

if command -v mandoc >/dev/null; then
  checked=1
  # Style notes about the host's own database of pages are not the page's.
  out=$(mandoc -T lint -W warning "$page" 2>&1 | grep -v 'mandoc\.db')
  [ -z "$out" ] || fail "mandoc -T lint: $out"
fi
if command -v groff >/dev/null; then
  checked=1
  out=$(groff -ww -z -mandoc "$page" 2>&1)
  [ -z "$out" ] || fail "groff -ww: $out"
fi
if command -v man >/dev/null; then
  checked=1
  text=$(MANWIDTH=80 man -l "$page" 2>"$page.err")
  [ -s "$page.err" ] && fail "man -l: $(cat "$page.err")"
  rm -f "$page.err"
  for heading in NAME SYNOPSIS DESCRIPTION KEYS "SHELL FUNCTION" ENVIRONMENT FILES "EXIT STATUS"; do
    printf '%s\n' "$text" | grep -q "^$heading" || fail "man -l: no $heading"
  done
  # A quoted literal holds one thing: quotes around a list mean that a
  # quoting macro took in the items after it.
  listed=$(printf '%s\n' "$text" | grep "‘[^’]*, ")
  [ -z "$listed" ] || fail "man -l: quotes around a list: $listed"
  # A listing reads in name order, case ignored, unless sort keys say else.
  flat=$(printf '%s\n' "$text" | tr -s ' \n' '  ')
  case $flat in
    *"without keys the files are in name order, ignoring case"*) ;;
    *) fail "man -l: the file window's order without sort keys is not told" ;;
  esac
  width=$(printf '%s\n' "$text" | LC_ALL=C.UTF-8 wc -L)
  [ "$width" -le 80 ] || fail "man -l: lines $width columns wide"
fi
[ $checked -eq 1 ] || { echo "neither mandoc, groff nor man is installed"; exit 77; }
[ $failures -eq 0 ] && echo "manual page checks passed"
exit $((failures > 0))
