#!/bin/bash
# The tree generator the benchmarks and the parallel scan test use: exactly
# the directories, files and links asked for, the manifest lists every
# directory, the tree depends on the seed and never on the number of jobs,
# and a folder that is not empty is left alone.
# Usage: make_tree_test.sh MAKE_TREE
set -u
make_tree=$1
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Every entry below a tree with its type, as find sees it without following links.
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort); }
count() { (cd "$1" && find . -mindepth 1 -type "$2" | wc -l); }

shape="--dirs 3000 --files-per-dir 2.5 --symlinks 12 --max-depth 9"
for jobs in 1 4; do
  out=$(python3 "$make_tree" "$work/j$jobs" $shape --seed 4 --jobs $jobs \
        --manifest "$work/j$jobs.dirs") || fail "--jobs $jobs: status $?"
  case $out in
    "make-tree: $work/j$jobs: 3000 dirs, 7500 files, max depth "*) ;;
    *) fail "--jobs $jobs: summary line: $out" ;;
  esac
done
[ "$(count "$work/j1" d)" = 3000 ] || fail "not 3000 directories: $(count "$work/j1" d)"
[ "$(count "$work/j1" f)" = 7500 ] || fail "not round(F*N) files: $(count "$work/j1" f)"
[ "$(count "$work/j1" l)" = 12 ] || fail "not 12 links: $(count "$work/j1" l)"
[ -z "$(cd "$work/j1" && find . -mindepth 10 -type d)" ] || fail "directories below --max-depth"
(cd "$work/j1" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/found"
LC_ALL=C sort "$work/j1.dirs" | cmp -s - "$work/found" || fail "the manifest is not the directories"
cmp -s <(listing "$work/j1") <(listing "$work/j4") || fail "the tree depends on --jobs"

python3 "$make_tree" "$work/s5" $shape --seed 5 --jobs 2 >/dev/null
cmp -s <(listing "$work/j1") <(listing "$work/s5") && fail "another seed made the same tree"

mkdir "$work/full" && touch "$work/full/mine"
python3 "$make_tree" "$work/full" --dirs 10 2>"$work/err" && fail "a folder that is not empty was used"
grep -q "not empty" "$work/err" || fail "no reason given: $(cat "$work/err")"
[ "$(ls -A "$work/full")" = mine ] || fail "the folder that is not empty was changed"

for bad in "--dirs -1" "--dirs x" "--dirs 5 --jobs 0" "--dirs 5 --depth-bias 0" ""; do
  python3 "$make_tree" "$work/bad" $bad 2>/dev/null
  [ $? = 2 ] || fail "'$bad' is not a usage error"
done
[ ! -e "$work/bad" ] || fail "a usage error made the folder"

[ $status = 0 ] && echo "make-tree: all passed"
exit $status
