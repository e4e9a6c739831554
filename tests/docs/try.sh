#!/bin/sh
# tools/try, the quick start's first line: in a copy of the source tree it
# builds the program alone, makes a throwaway repository with a change staged,
# says where, commits the answers there and ends with the commit made; run
# again after a configure with tests on (as tools/check leaves build/), it
# keeps that setting and still builds only the program; with no answers it
# says that nothing was committed.
# Usage: try.sh SOURCE_DIR
set -u
source=$1
. "$source/tests/package/lib.sh"
need git cmake
unset LC_ALL
LANG=C.UTF-8
TMPDIR=$scratch/tmp
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-8}
export LANG TMPDIR CMAKE_BUILD_PARALLEL_LEVEL
mkdir "$TMPDIR" "$scratch/src"
git config --global user.name "Try Tester"

# The tracked and new files, without build trees.
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -P -t "$scratch/src" 2>/dev/null) ||
  cp -R "$source/." "$scratch/src"
rm -rf "$scratch/src"/build*
cd "$scratch/src" || fail "cd"

answers='2\ntry\nfirst commit\n\n\n\n'
# try: runs tools/try with the answers; checks the repository it names and
# the last lines; sets repo.
try() {
  printf "$answers" | tools/try >"$scratch/try.out" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "tools/try: exit status $status: $(tail -n 20 "$scratch/try.out")"
  repo=$(sed -n 's/^A throwaway repository with a change staged: //p' "$scratch/try.out")
  case $repo in
    "$TMPDIR"/git-cmsg-try.*) ;;
    *) fail "tools/try names no repository in TMPDIR: $(head -n 3 "$scratch/try.out")" ;;
  esac
  message=$(git -C "$repo" log -1 --format=%B)
  [ "$message" = "fix(try): first commit" ] || fail "the commit in $repo: $message"
  [ -z "$(git -C "$repo" status --porcelain)" ] || fail "$repo has changes left: $(git -C "$repo" status --short)"
  last=$(tail -n 1 "$scratch/try.out")
  [ "$last" = " 1 file changed, 1 insertion(+), 1 deletion(-)" ] ||
    fail "tools/try's last line is \"$last\", not the commit's --stat"
  grep -q "^The commit made in $repo:" "$scratch/try.out" || fail "no \"The commit made in $repo\""
  # The global configuration is not touched: the commit's name is the throwaway repository's.
  [ "$(git config --global user.name)" = "Try Tester" ] || fail "tools/try changed the global git configuration"
  [ "$(git -C "$repo" log -1 --format=%an)" = "git-cmsg try" ] || fail "author: $(git -C "$repo" log -1 --format=%an)"
}
no_tests_built() {
  built=$(find build -type f -perm -u+x \( -name '*_tests' -o -name 'fuzz_*' \))
  [ -z "$built" ] || fail "tools/try built tests ($1): $built"
}

# A fresh clone: build/ configured without tests.
try
first=$repo
grep -q '^GIT_CMSG_TESTS:BOOL=OFF$' build/CMakeCache.txt || fail "build/ not configured with GIT_CMSG_TESTS=OFF"
no_tests_built "fresh"

# After the quick start's second line, build/ has tests on: they stay on.
cmake -S . -B build -DGIT_CMSG_TESTS=ON >"$scratch/cmake.log" 2>&1 || fail "cmake -DGIT_CMSG_TESTS=ON: $(tail "$scratch/cmake.log")"
try
[ "$repo" != "$first" ] || fail "the second run used the first run's repository"
grep -q '^GIT_CMSG_TESTS:BOOL=ON$' build/CMakeCache.txt || fail "tools/try turned the tests off in build/"
no_tests_built "tests on"

# No answers: nothing committed, and it says so.
tools/try </dev/null >"$scratch/none.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "tools/try with no answers: exit status $status"
grep -q '^No commit was made in .* (exit status 1)\.$' "$scratch/none.out" ||
  fail "tools/try with no answers: $(tail -n 3 "$scratch/none.out")"
exit 0
