#!/bin/bash
# The program as git's prepare-commit-msg hook through each way of installing
# it that the manual pages give, with real git and the real hook managers at
# a real terminal: a link in .git/hooks, core.hooksPath, husky 9, lefthook
# (a default job, and one with interactive: true), the pre-commit framework
# and simple-git-hooks. Each case sets one up by the example the manual pages
# show (read from the English page, the same in both), then runs git commit,
# git commit -m, git commit --amend (and --no-edit), git cmsg, Ctrl-C at a
# question, and git commit without a terminal. tmux runs a shell, keys are
# typed with send-keys, the screen is read with capture-pane, and the commit
# is read back with git log.
#
# Usage: managers.sh CASE GIT_CMSG
#        managers.sh --list      (the cases, one a line)
# GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program; it must
# take qemu-user's -0, as hook mode goes by the program's name.
#
# husky, lefthook and simple-git-hooks come from tests/terminal/managers (npm
# ci there; tools/deps test runs it), pre-commit from Debian's package.
#
# Every wait polls the screen until a state shows, with a deadline; there are
# no fixed sleeps. The tmux server has a socket of its own in a temporary
# directory and is the only one this script ends.
set -u
cases="link hooks-path husky lefthook lefthook-interactive pre-commit simple-git-hooks"
needs="setsid node python3"
. "$(dirname "$0")/lib.sh"

managers=$(cd "$(dirname "$0")/managers" && pwd)
modules=$managers/node_modules
case $case in
  husky | lefthook* | simple-git-hooks)
    [ -d "$modules/${case%-interactive}" ] ||
      fail "$modules has no ${case%-interactive} (tools/deps test installs it)" ;;
  pre-commit)
    command -v pre-commit >/dev/null || fail "pre-commit is not installed (tools/deps test installs it)" ;;
esac

# git's editor and the installed hook at $hook (lib.sh).
setup_hook
# lefthook is found on PATH, as its own hook script looks for it first.
lefthook_bin=$modules/.bin
PATH=$lefthook_bin:$PATH
run_env=("${run_env[@]/#PATH=*/PATH=$PATH}")

# ---- the recipes of the manual pages (HOOK), with the hook at $hook ----

# The example in the English manual page whose first line starts with the
# text given, as it reads rendered, the install's folder there replaced by
# $hooks; the Chinese page must show the same examples.
pages=$(cd "$(dirname "$0")/../../doc" && pwd)
examples() {
  sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$1" |
    awk '/^\.EE$/ { on = 0 } on { print } /^\.EX$/ { on = 1; print "--" }'
}
[ "$(examples "$pages/git-cmsg.1.in")" = "$(examples "$pages/git-cmsg.zh_CN.1.in")" ] ||
  fail "the manual pages show different examples"
recipe() {
  examples "$pages/git-cmsg.1.in" |
    awk -v first="$1" '/^--$/ { if (taking) exit; fresh = 1; next }
      fresh { taking = index($0, first) == 1; fresh = 0 } taking { print }' |
    sed "s|/usr/share/git-cmsg/hooks|$hooks|g"
}
# Writes the recipe whose first line starts with the text to the file; fails
# when there is none.
write_recipe() {
  recipe "$1" >"$2"
  [ -s "$2" ] || fail "no example in the manual page starts with \"$1\""
}

# The two commands of the first example: a link in .git/hooks, or
# core.hooksPath (--global: in this test's HOME).
install_link() {
  (cd "$repo" && eval "$(recipe 'ln -s ' | sed -n 1p)") || fail "ln -s"
}

install_hooks_path() {
  (cd "$repo" && eval "$(recipe 'ln -s ' | sed -n 2p)") || fail "git config"
  [ "$(git -C "$repo" config core.hooksPath)" = "$hooks" ] || fail "core.hooksPath is not set"
}

# husky 9 as "npx husky init" leaves it (core.hooksPath .husky/_), and the
# hook file.
install_husky() {
  (cd "$repo" && node "$modules/husky/bin.js") || fail "husky"
  write_recipe 'hook=' "$repo/.husky/prepare-commit-msg"
}

# lefthook.yml with one job, then "lefthook install"; the default job is the
# recipe without its last line.
install_lefthook() {
  write_recipe 'prepare-commit-msg:' "$repo/lefthook.yml"
  if [ "${1:-}" != interactive ]; then
    sed -i '/interactive: true/d' "$repo/lefthook.yml"
  fi
  (cd "$repo" && lefthook install >/dev/null) || fail "lefthook install"
}

# .pre-commit-config.yaml with a local hook for the prepare-commit-msg
# stage, then "pre-commit install --hook-type prepare-commit-msg".
install_pre_commit() {
  write_recipe 'repos:' "$repo/.pre-commit-config.yaml"
  (cd "$repo" && pre-commit install --hook-type prepare-commit-msg >/dev/null) ||
    fail "pre-commit install"
}

# package.json naming the command for the hook, then "npx simple-git-hooks".
install_simple_git_hooks() {
  write_recipe '{ "simple-git-hooks"' "$repo/package.json"
  (cd "$repo" && node "$modules/simple-git-hooks/cli.js" >/dev/null) || fail "simple-git-hooks"
}

# ---- helpers ----

# The answers, each typed once its question shows.
answer_all() {
  wait_for "$type_prompt" && press =2 Enter
  wait_for "$scope_prompt" && press =test Enter
  wait_for "$subject_prompt" && press '=hook works' Enter
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press '=#7' Enter
}
composed=$'fix(test): hook works\n\nCloses fix #7'

# Nothing the terminal answered (to a question of the cursor's position, as
# "ESC [ row ; column R") reached the shell: a command typed now runs as
# typed.
expect_clean_input() {
  shell 'echo "typed=clean"'
  screen_has_row_matching '\$ echo "typed=clean"; echo mark-[0-9]+' ||
    fail "$1: the shell's next line holds more than was typed"
}

# "git ARGS" ended by Ctrl-C at the second question; git's status is 130, as
# for an interrupt. (A shell may give up the rest of a command line when its
# command ends by an interrupt, so the status is asked for on the next.)
interrupted() {
  blank_screen
  press "=git $*" Enter
  wait_for "$type_prompt" && press =1 Enter
  wait_for "$scope_prompt" && press =core
  wait_row "${scope_prompt}core"
  press C-c
  wait_for_shell
  shell 'echo "status=$?"'
  wait_row 'status=130'
}

# git's own commands: a rebase's reword of the last commit, then a merge
# (with git's editor): nothing asked, git's messages kept; N commits before.
own_commands() {
  local message
  message=$(message)
  run_git -c "'sequence.editor=sed -i 1s/^pick/reword/'" rebase -i HEAD~1
  wait_status 0
  expect_not_asked "git rebase -i (reword)"
  expect_message "$message"
  git -C "$repo" checkout -q -b side HEAD~1 && echo side >"$repo/side" &&
    git -C "$repo" add side && git -C "$repo" commit -qm side >/dev/null 2>&1 &&
    git -C "$repo" checkout -q - || fail "a commit on a side branch"
  run_git merge --no-ff side
  wait_status 0
  expect_not_asked "git merge"
  expect_message "Merge branch 'side'"
  expect_commits $(($1 + 2))
}

# ---- the forms of git commit ----

# Where the hook sees the terminal git was started from.
asks() {
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit
  answer_all
  wait_status 0
  expect_asked_once "git commit"
  expect_message "$composed"
  [ "$(head -n 3 "$scratch/seen")" = "$composed" ] || fail "the editor got: $(cat "$scratch/seen")"

  stage
  run_git commit -m given
  wait_status 0
  expect_not_asked "git commit -m"
  expect_message given

  git -C "$repo" commit -q --amend -m $'fix(core): old subject\n\nthe body' >/dev/null 2>&1 ||
    fail "git commit --amend -m"
  run_git commit --amend
  answer_amend
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_asked_once "git commit --amend"
  expect_message $'fix(core): new subject\n\nthe body'

  stage
  run_git commit --amend --no-edit
  wait_status 0
  expect_not_asked "git commit --amend --no-edit"
  expect_message $'fix(core): new subject\n\nthe body'

  stage
  run_git cmsg
  answer_all
  wait_status 0
  expect_asked_once "git cmsg"
  expect_message "$composed"
  expect_commits 4
  own_commands 4

  # Ctrl-C at a question: no commit, the terminal as it was, the note.
  shell "stty -g >'$scratch/before'"
  stage
  interrupted commit
  wait_row 'git-cmsg: 已取消, 未提交'
  shell "stty -g >'$scratch/now'"
  cmp -s "$scratch/before" "$scratch/now" || fail "Ctrl-C: the terminal's settings changed"
  expect_commits 6
  expect_clean_input "Ctrl-C"
  no_terminal
}

# Without a controlling terminal: nothing asked, status 0, git goes on to
# its editor with its file as it was.
no_terminal() {
  stage
  (cd "$repo" && env -i "${run_env[@]}" GIT_EDITOR="$editor" TERM=screen timeout 60 \
    setsid -w git commit </dev/null >"$scratch/out" 2>&1) ||
    fail "git commit without a terminal: $(cat "$scratch/out")"
  expect_message 'chore(test): from the editor'
  grep -q '^# Please enter' "$scratch/seen" || fail "the file was changed: $(cat "$scratch/seen")"
}

# lefthook's default job: the hook asks nothing, says why in one line, and
# git goes on at once; nothing the terminal answers reaches the shell.
unseen() {
  local why='git-cmsg: 钩子管理器在它自己的伪终端上运行本钩子, 提问无人看得见, 未提问 (lefthook: 为该任务设置 interactive: true)'
  start 200 40 "${shell_env[@]}"
  stage
  run_git commit
  wait_status 0
  expect_not_asked "git commit"
  wait_row "$why"
  expect_message 'chore(test): from the editor'
  expect_clean_input "git commit"

  stage
  run_git commit -m given
  wait_status 0
  expect_not_asked "git commit -m"
  screen_holds "$why" && fail "git commit -m: the hook had something to say"
  expect_message given

  run_git commit --amend
  wait_status 0
  expect_not_asked "git commit --amend"
  wait_row "$why"
  expect_message 'given'

  stage
  run_git cmsg
  answer_all
  wait_status 0
  expect_asked_once "git cmsg"
  screen_holds "$why" && fail "git cmsg: the hook had something to say"
  expect_message "$composed"
  expect_clean_input "git cmsg"
  expect_commits 4
  own_commands 4
  screen_holds "$why" && fail "git's own commands: the hook had something to say"

  # Ctrl-C at git cmsg's question: no commit, no answer of the terminal's
  # left for the shell.
  stage
  interrupted cmsg
  expect_commits 6
  expect_clean_input "Ctrl-C"
  no_terminal
}

case $case in
  link) install_link && asks ;;
  hooks-path) install_hooks_path && asks ;;
  husky) install_husky && asks ;;
  lefthook) install_lefthook && unseen ;;
  lefthook-interactive) install_lefthook interactive && asks ;;
  pre-commit) install_pre_commit && asks ;;
  simple-git-hooks) install_simple_git_hooks && asks ;;
  *) fail "no case $case" ;;
esac
echo "PASS: $case"
