#!/bin/bash
# A jump answered from the name index does only what the answer needs: the
# program loads no C++ runtime of the system's (it carries its own), reads
# only the parts of the locale it uses, and syncs nothing to the disk (the
# history it writes is no file whose loss after a crash costs anything).
# Usage: start_up_test.sh ZAV_BINARY STATIC_RUNTIME(ON|OFF)
set -u
zav=$1
static_runtime=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ "$static_runtime" = ON ] && command -v readelf >/dev/null; then
  needed=$(readelf -d "$zav" | grep NEEDED)
  for lib in libstdc++ libgcc_s; do
    case $needed in *"[$lib"*) fail "the program needs the system's $lib" ;; esac
  done
fi

if ! command -v strace >/dev/null; then
  echo "strace is not installed: the jump's system calls are not checked"
  [ $failures -eq 0 ] && exit 77
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/drive/src/zavstartup" "$work/drive/etc" "$work/cache"
# A sanitizer build's leak check cannot run under strace: it is left out.
run() {
  (cd "$work/drive" && env -i PATH="$PATH" HOME="$work" LANG=C.UTF-8 XDG_CACHE_HOME="$work/cache" \
     ZAV_DRIVES="C=$work/drive" ZAV_REFRESH=0 ASAN_OPTIONS=detect_leaks=0 "$@")
}
sleep 0.1  # past a clock tick of the directories' times
run "$zav" /B </dev/null >/dev/null 2>&1 || fail "zav /B failed"
run strace -f -o "$work/calls" -e trace=openat,open,fsync,fdatasync,sync_file_range,syncfs \
  "$zav" zavstartup >"$work/out" 2>&1 || fail "the jump failed: $(cat "$work/out")"
grep -q 'zavstartup' "$work/out" || fail "the jump went elsewhere: $(cat "$work/out")"
grep -q '\.tree"' "$work/calls" && fail "the jump read the structure file, not the index"
syncs=$(grep -E '(fsync|fdatasync|sync_file_range|syncfs)\(' "$work/calls")
[ -z "$syncs" ] || fail "the jump synced: $syncs"
grep -q 'libstdc++' "$work/calls" && [ "$static_runtime" = ON ] && fail "libstdc++ was loaded"
# The characters, the messages and the dates' forms; never the rest.
others=$(grep -oE 'LC_(COLLATE|MONETARY|NUMERIC|PAPER|NAME|ADDRESS|TELEPHONE|MEASUREMENT|IDENTIFICATION)' \
           "$work/calls" | sort -u | tr '\n' ' ')
[ -z "$others" ] || fail "the jump loaded locale parts it never uses: $others"
[ $failures -eq 0 ] && echo "PASS"
[ $failures -eq 0 ]
