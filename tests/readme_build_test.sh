#!/bin/sh
# The README's first command on a machine without GoogleTest: the configure
# succeeds and leaves the tests out, and the program is built as build/zav.
# (.ci/run runs the whole command.)
# Usage: readme_build_test.sh SOURCE_DIR BUILD_DIR PROGRAM
set -u
source_dir=$1 build_dir=$2 program=$3
work=$(mktemp -d /tmp/zav-readme-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$program" = "$build_dir/zav" ] || fail "the program is built as $program, not $build_dir/zav"

if ! cmake -S "$source_dir" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     >"$work/configure.log" 2>&1; then
  fail "configure without GoogleTest failed:"
  cat "$work/configure.log"
fi
cmake --build "$work/build" --target help >"$work/targets" 2>&1
grep -q '\.\.\. zav$' "$work/targets" || fail "no zav target without GoogleTest"
grep -q '_tests$' "$work/targets" && fail "tests are built without GoogleTest"

# Asked for, the tests need GoogleTest: the configure says so.
if cmake -S "$source_dir" -B "$work/asked" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DZAV_BUILD_TESTS=ON >"$work/asked.log" 2>&1; then
  fail "tests asked for without GoogleTest: the configure went through"
fi

[ $failures -eq 0 ] && echo "README build checks passed"
exit $((failures > 0))
