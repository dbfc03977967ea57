#!/bin/bash
# End to end: names in Japanese, with an emoji, with a combining accent, and
# one too wide for its level, read back from a real terminal (tmux).  Each
# shows as the terminal draws it, the cut one ends in "~" without half a
# character, and the next level starts in the same column on every line.
# Usage: wide_names_test.sh ZAV_BINARY
set -u
zav_bin=$1
. "$(dirname "$0")/harness.sh" wide-names
export LC_ALL=C.UTF-8  # tmux itself measures characters by the locale

root="$work/drive"
mkdir -p "$root/日本語/子" "$root/emoji😀/c1" "$root/$(printf 'e\xcc\x81te')/c2" \
  "$root/一二三四五六七/c3" "$work/cache"

env="env -i HOME=$work TERM=xterm-256color LANG=C.UTF-8 PATH=$PATH ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-} ZAV_DRIVES=C=$root XDG_CACHE_HOME=$work/cache"
tmux -L "$socket" new-session -d -s e2e -x 100 -y 30 -c "$root" "$env $zav_bin; sleep 30"

wait_for "Orvex Change Directory" || fail "no screen"
# Every name starts in column 7, so the line after it shows that the next
# level stands in its column: 13 columns of name and line before it.
for row in "日本語─────────子" "emoji😀────────c1" "$(printf 'e\xcc\x81te')────────────c2" \
  "一二三四五~────c3"; do
  screen | grep -qF -- "$row" || fail "the outline does not show $row"
done
keys 一 Right
wait_for " C:\\一二三四五六七\\c3" || fail "the path row does not show the whole path"
keys Escape
wait_for "Saving structure [Y/N] ?" || fail "no question about saving"
keys n

finish "end-to-end"
