#!/bin/sh
# Installs into a scratch prefix and uses the result as a user would: git runs
# git-cmsg from PATH as "git cmsg", man finds the page through MANPATH, and
# "git cmsg --help" opens it.
# Usage: install.sh BUILD_DIR
set -u
build=$1
. "$(dirname "$0")/lib.sh"
need cmake git man

prefix=$scratch/prefix
install_to "$build" "$prefix"
for file in bin/git-cmsg share/man/man1/git-cmsg.1 share/man/zh_CN/man1/git-cmsg.1 \
  share/bash-completion/completions/git-cmsg \
  share/zsh/site-functions/_git-cmsg share/fish/vendor_completions.d/git-cmsg.fish \
  share/fish/vendor_conf.d/git-cmsg.fish; do
  [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
done
[ -x "$prefix/bin/git-cmsg" ] || fail "bin/git-cmsg is not executable"

# The hook: a relative link to the program, which under that name runs as
# git's prepare-commit-msg hook. Run by hand with nothing to write it does
# nothing, where git-cmsg would ask its questions; git runs it from
# core.hooksPath (given a message, it asks nothing).
hook=$prefix/share/git-cmsg/hooks/prepare-commit-msg
[ "$(readlink "$hook")" = ../../../bin/git-cmsg ] ||
  fail "share/git-cmsg/hooks/prepare-commit-msg is not a link to ../../../bin/git-cmsg"
"$hook" </dev/null >"$scratch/hook.out" 2>&1
status=$?
[ "$status" -eq 0 ] && [ ! -s "$scratch/hook.out" ] ||
  fail "the hook run by hand: exit status $status: $(cat "$scratch/hook.out")"
git init -q "$scratch/repo" && cd "$scratch/repo" || fail "git init"
git -c core.hooksPath="$prefix/share/git-cmsg/hooks" -c user.name=t -c user.email=t@example.org \
  commit -q --allow-empty -m given >"$scratch/hook.out" 2>&1 || fail "git commit: $(cat "$scratch/hook.out")"
[ "$(git log -1 --format=%B)" = given ] || fail "the commit's message: $(git log -1 --format=%B)"

PATH=$prefix/bin:$PATH
MANPATH=$prefix/share/man
MANWIDTH=80
MANPAGER=cat
PAGER=cat
MAN_DISABLE_SECCOMP=1
export PATH MANPATH MANWIDTH MANPAGER PAGER MAN_DISABLE_SECCOMP
cd "$scratch" || fail "cd $scratch"

git cmsg -author >author.out 2>author.err
status=$?
[ "$status" -eq 0 ] || fail "git cmsg -author: exit status $status: $(cat author.err)"
for label in 'welcome to our website ' '腾讯扣扣：' '电子邮箱：' '----------------------------------------'; do
  grep -qF -- "$label" author.out || fail "git cmsg -author: no line with \"$label\": $(cat author.out)"
done
"$prefix/bin/git-cmsg" -author >direct.out 2>&1
cmp -s author.out direct.out || fail "git cmsg -author did not show what the installed git-cmsg shows"

page=$(man -w git-cmsg 2>&1) || fail "man -w git-cmsg: $page"
[ "$page" = "$prefix/share/man/man1/git-cmsg.1" ] || fail "man -w git-cmsg found \"$page\", not the installed page"

make_zh_locale
page=$(env -u LC_ALL LOCPATH="$scratch/locales" LANG=zh_CN.UTF-8 man -w git-cmsg 2>&1) ||
  fail "man -w git-cmsg under zh_CN.UTF-8: $page"
[ "$page" = "$prefix/share/man/zh_CN/man1/git-cmsg.1" ] ||
  fail "man -w git-cmsg under zh_CN.UTF-8 found \"$page\", not the installed Chinese page"

# Formatted for ASCII (no UTF-8 locale), the Chinese page points to this.
env -i PATH="$PATH" HOME="$HOME" MANPATH="$MANPATH" MANWIDTH=80 MAN_DISABLE_SECCOMP=1 LANG=C \
  man -E UTF-8 -L zh_CN git-cmsg >zh.out 2>&1 || fail "LANG=C man -E UTF-8 -L zh_CN git-cmsg: $(cat zh.out)"
grep -qF '回答几个问题' zh.out ||
  fail "LANG=C man -E UTF-8 -L zh_CN git-cmsg did not show the Chinese page: $(head -c 2000 zh.out)"

# git turns "git cmsg --help" into "git help cmsg", which runs man git-cmsg.
git cmsg --help >help.out 2>help.err
status=$?
[ "$status" -eq 0 ] || fail "git cmsg --help: exit status $status: $(cat help.err)"
grep -Eq 'git-cmsg +- +write a conventional commit message' help.out ||
  fail "git cmsg --help did not show the manual page: $(head -c 2000 help.out) $(cat help.err)"
exit 0
