#!/bin/sh
# Makes the source release with CPack, checks that it holds the sources and
# nothing else, and builds and runs it as README's first quick-start line
# does (tools/try), then runs the result.
# Usage: source.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1
source=$2
version=$3
. "$(dirname "$0")/lib.sh"
need cpack tar git

cpack --config "$build/CPackSourceConfig.cmake" -G TGZ -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack -G TGZ: $(cat "$scratch/cpack.log")"
tarball=$scratch/out/git-cmsg-$version.tar.gz
[ -f "$tarball" ] || fail "cpack made no git-cmsg-$version.tar.gz: $(ls "$scratch/out")"

tar -tzf "$tarball" | grep -v '/$' | sort >"$scratch/contents" || fail "tar -tzf $tarball"
grep -v "^git-cmsg-$version/" "$scratch/contents" && fail "entries outside git-cmsg-$version/"
grep -E '(^|/)(\.git|CMakeCache\.txt|CMakeFiles)(/|$)' "$scratch/contents" &&
  fail "the tarball holds a repository or a build tree"
# Every file the repository tracks is there (when the sources are a checkout).
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$source" ls-files | sed "s|^|git-cmsg-$version/|" | sort >"$scratch/tracked"
  missing=$(comm -23 "$scratch/tracked" "$scratch/contents")
  [ -z "$missing" ] || fail "the tarball lacks tracked files: $missing"
fi

cd "$scratch" || fail "cd $scratch"
tar -xzf "$tarball" || fail "tar -xzf $tarball"
cd "git-cmsg-$version" || fail "cd git-cmsg-$version"
# The quick start's first line, tools/deps && tools/try: the program alone
# is built, and the answers piped to it end in a commit in the repository it
# names.
grep -qx 'tools/deps && tools/try' README.md || fail "README.md has no line \"tools/deps && tools/try\""
printf '2\ntarball\nbuild the release\n\n\n\n' | TMPDIR=$scratch tools/try >"$scratch/try.log" 2>&1 ||
  fail "tools/try: $(tail -n 30 "$scratch/try.log")"
repo=$(sed -n 's/^A throwaway repository with a change staged: //p' "$scratch/try.log")
[ "$(git -C "$repo" log -1 --format=%s 2>/dev/null)" = "fix(tarball): build the release" ] ||
  fail "tools/try made no commit: $(tail -n 10 "$scratch/try.log")"
built=$(find build -type f -perm -u+x \( -name '*_tests' -o -name 'fuzz_*' \))
[ -z "$built" ] || fail "tools/try built tests: $built"

build/git-cmsg -author >"$scratch/author.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "build/git-cmsg -author: exit status $status: $(cat "$scratch/author.out")"
grep -q '^welcome to our website ' "$scratch/author.out" ||
  fail "build/git-cmsg -author: $(cat "$scratch/author.out")"
exit 0
