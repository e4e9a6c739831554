#!/bin/bash
# The program as git's prepare-commit-msg hook, with real git at a real
# terminal: tmux runs a shell, the shell runs git commit, and git runs the
# hook, installed as the documentation shows (a link in .git/hooks, a folder
# laid out as the install makes it named by core.hooksPath, a husky hook
# file). Keys are typed with send-keys, the screen is read with capture-pane,
# and the commit is read back with git log.
#
# Usage: hook.sh CASE GIT_CMSG
#        hook.sh --list      (the cases, one a line)
# GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program; it must
# take qemu-user's -0 (the name the program is run under), as hook mode
# goes by that name.
#
# Every wait polls the screen until a state shows, with a deadline; there are
# no fixed sleeps. The tmux server has a socket of its own in a temporary
# directory and is the only one this script ends.
set -u
cases="commit no-edit untouched amend hooks-path interrupt no-terminal husky signoff \
  amend-comments template comment-char refused"
needs=setsid  # util-linux: a git without a controlling terminal
. "$(dirname "$0")/lib.sh"

# git's editor and the installed hook at $hook (lib.sh).
setup_hook

# For one repository: a link in .git/hooks to the installed hook.
link_hook() {
  ln -sf "$hooks/prepare-commit-msg" "$repo/.git/hooks/prepare-commit-msg" || fail "ln -s"
}

# The answers, each typed once its question shows: the scope completed by
# Tab from history ("chore(test): start").
answer_all() {
  wait_for "$type_prompt" && press =2 Enter
  wait_for "$scope_prompt" && press =te Tab
  wait_row "${scope_prompt}test"
  press Enter
  wait_for "$subject_prompt" && press '=hook works' Enter
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press '=#7' Enter
}
composed=$'fix(test): hook works\n\nCloses fix #7'

# The process whose parent is the given one.
child_of() {
  ps -A -o pid= -o ppid= | awk -v parent="$1" '$2 == parent { print $1; exit }'
}

has_ended() {
  [ -z "$(ps -o stat= -p "$1" 2>/dev/null | tr -d ' ')" ]
}

# The terminal's settings as the shell has them now, against those before.
expect_stty() {
  shell "stty -g >'$scratch/now'"
  cmp -s "$scratch/before" "$scratch/now" ||
    fail "stty -g before: $(cat "$scratch/before"), $1: $(cat "$scratch/now")"
}

# ---- cases ----

# git commit with the hook linked into .git/hooks: the questions, the
# composed message over git's help in the file the editor gets, and the
# commit holding the message.
commit() {
  link_hook
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit
  answer_all
  wait_status 0
  expect_asked_once
  expect_message "$composed"
  [ -f "$scratch/seen" ] || fail "git's editor did not run"
  # The message, an empty line, git's help.
  [ "$(head -n 3 "$scratch/seen")" = "$composed" ] && [ -z "$(sed -n 4p "$scratch/seen")" ] &&
    sed -n 5p "$scratch/seen" | grep -q '^# Please enter the commit message' ||
    fail "the editor got: $(cat "$scratch/seen")"
}

# --no-edit: asked all the same; git opens no editor and takes the message.
no_edit() {
  link_hook
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit --no-edit
  answer_all
  wait_status 0
  expect_message "$composed"
  [ -f "$scratch/seen" ] && fail "git's editor ran with --no-edit"
  return 0
}

# Where the message is given or made by git, nothing is asked and git's
# message is committed: -m, --amend --no-edit, --fixup, a merge, and the
# commit that ends a merge with a conflict.
untouched() {
  link_hook
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit -m given
  wait_status 0
  expect_not_asked
  expect_message given

  stage
  run_git commit --amend --no-edit
  wait_status 0
  expect_not_asked
  expect_message given
  expect_commits 2

  stage
  run_git commit --fixup HEAD
  wait_status 0
  expect_not_asked
  expect_message 'fixup! given'

  git -C "$repo" checkout -q -b side HEAD~1 || fail "git checkout"
  echo side >"$repo/side" && git -C "$repo" add side && git -C "$repo" commit -qm side ||
    fail "commit on side"
  git -C "$repo" checkout -q - || fail "git checkout -"
  run_git merge --no-ff side
  wait_status 0
  expect_not_asked
  expect_message "Merge branch 'side'"

  git -C "$repo" checkout -q -b other || fail "git checkout"
  echo other >"$repo/file" && git -C "$repo" commit -qam other || fail "commit on other"
  git -C "$repo" checkout -q - || fail "git checkout -"
  echo mine >"$repo/file" && git -C "$repo" commit -qam mine || fail "commit on the branch"
  git -C "$repo" merge -q other >/dev/null 2>&1 && fail "the merge did not conflict"
  echo resolved >"$repo/file" && git -C "$repo" add file || fail "git add"
  run_git commit
  wait_status 0
  expect_not_asked
  expect_message "Merge branch 'other'"
}

# --amend: each question starts with the previous commit's answer; the
# commit is replaced with the edited message.
amend() {
  link_hook
  git -C "$repo" commit -q --amend -m $'fix(core): old subject\n\nthe body\n\nCloses fix #7' ||
    fail "git commit --amend -m"
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit --amend
  answer_amend
  wait_row "${closes_prompt}#7"
  press Enter
  wait_status 0
  expect_commits 1
  expect_message $'fix(core): new subject\n\nthe body\n\nCloses fix #7'
  head -n 1 "$scratch/seen" | grep -qxF 'fix(core): new subject' ||
    fail "the editor got: $(cat "$scratch/seen")"
}

# core.hooksPath naming the installed folder: git commit asks; git cmsg
# asks once (git commit -F gives the hook the message, which it leaves).
hooks_path() {
  git -C "$repo" config core.hooksPath "$hooks" || fail "git config"
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit
  answer_all
  wait_status 0
  expect_message "$composed"

  stage
  run_git cmsg
  answer_all
  wait_status 0
  expect_asked_once
  expect_message "$composed"
  expect_commits 3
}

# Ctrl-C at a question: git and the hook end by the interrupt, the hook
# saying so, the terminal as it was, no commit, the change still staged,
# nothing left behind. Then
# the end of input twice at a required question: git gives up, saying why.
interrupt() {
  link_hook
  start 100 40 "${shell_env[@]}"
  shell "stty -g >'$scratch/before'"
  stage
  local head
  head=$(git -C "$repo" rev-parse HEAD)
  await "the shell's prompt" last_row_is '$'
  press "=git commit" Enter
  wait_for "$type_prompt" && press =1 Enter
  wait_for "$scope_prompt" && press =核心
  wait_for "${scope_prompt}核心"
  local git_pid hook_pid
  git_pid=$(child_of "$(tm display-message -p -t test '#{pane_pid}')")
  hook_pid=$(child_of "$git_pid")
  [ -n "$hook_pid" ] || fail "no process of the hook"
  press C-c
  wait_for_shell
  # Saying why on a row of its own, the guidance gone. git ends by the same
  # key and the shell may write its prompt before the note or after it.
  wait_row 'git-cmsg: 已取消, 未提交'
  [ "$(row_of 'git-cmsg: 已取消, 未提交')" -gt "$(row_of "${scope_prompt}核心")" ] ||
    fail "the note is not under the answer"
  screen_holds '标题长度' && fail "the guidance was left on the screen"
  shell 'echo "status=$?"'
  wait_row 'status=130'  # 128 + SIGINT
  local pid
  for pid in $git_pid $hook_pid; do
    await "process $pid to end" has_ended "$pid"
  done
  expect_stty "after"
  [ "$(git -C "$repo" rev-parse HEAD)" = "$head" ] || fail "a commit was made"
  git -C "$repo" diff --cached --quiet && fail "the change is no longer staged"
  [ -z "$(ls -A "$scratch/tmp")" ] || fail "left in TMPDIR: $(ls -A "$scratch/tmp")"
  [ -e "$repo/.git/index.lock" ] && fail "index.lock left behind"

  run_git commit
  wait_for "$type_prompt" && press =1 Enter
  wait_for "$scope_prompt" && press C-d
  wait_for "$scope_prompt" 2
  press C-d
  wait_row 'git-cmsg: 已取消, 未提交'
  wait_status 1
  expect_stty "after the end of input"
  [ "$(git -C "$repo" rev-parse HEAD)" = "$head" ] || fail "a commit was made"
}

# No terminal the questions can use: nothing asked, the file left as git
# wrote it, status 0, and git goes on to its editor. Without a controlling
# terminal (setsid, every stream redirected), at a terminal the editor
# cannot drive (TERM=dumb), and with git in the background.
no_terminal() {
  link_hook
  stage
  (cd "$repo" && GIT_EDITOR=$editor TERM=screen timeout 60 setsid -w git commit \
    </dev/null >"$scratch/out" 2>&1) || fail "git commit without a terminal: $(cat "$scratch/out")"
  expect_message 'chore(test): from the editor'
  [ -z "$(head -n 1 "$scratch/seen")" ] && grep -q '^# Please enter' "$scratch/seen" ||
    fail "the file was changed: $(cat "$scratch/seen")"

  start 100 40 TERM=dumb LANG=C.UTF-8 GIT_EDITOR="$editor"
  stage
  run_git commit
  wait_status 0
  expect_not_asked
  expect_message 'chore(test): from the editor'

  start 100 40 "${shell_env[@]}"
  stage
  run_git 'commit & wait $!'
  wait_status 0
  expect_not_asked
  expect_message 'chore(test): from the editor'
  expect_commits 4
}

# A husky hook file (husky 9 sets core.hooksPath to .husky/_, whose scripts
# run .husky/<hook> with sh -e) with the lines the documentation shows: the
# questions; and with the hook not installed, git goes on without it.
husky() {
  mkdir -p "$repo/.husky/_"
  cat >"$repo/.husky/_/h" <<'EOF'
#!/usr/bin/env sh
# What husky 9's runner does: run .husky/<the hook's name> with sh -e.
n=$(basename "$0")
s=$(dirname "$(dirname "$0")")/$n
[ ! -f "$s" ] && exit 0
sh -e "$s" "$@"
EOF
  printf '#!/usr/bin/env sh\n. "$(dirname "$0")/h"\n' >"$repo/.husky/_/prepare-commit-msg"
  chmod +x "$repo/.husky/_/prepare-commit-msg"
  git -C "$repo" config core.hooksPath .husky/_ || fail "git config"
  husky_file() {
    printf 'hook=%s\n[ ! -x "$hook" ] || exec "$hook" "$@"\n' "$1" >"$repo/.husky/prepare-commit-msg"
  }
  husky_file "$hooks/prepare-commit-msg"
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit
  answer_all
  wait_status 0
  expect_message "$composed"

  husky_file "$scratch/not-installed/prepare-commit-msg"
  stage
  run_git commit
  wait_status 0
  expect_not_asked
  expect_message 'chore(test): from the editor'
}

# git's own lines in the file: the sign-off of -s and a --trailer line go
# after the composed footers; --amend -s keeps the previous trailers too.
signoff() {
  link_hook
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit -s --trailer "'Co-authored-by: X <x@example.org>'"
  answer_all
  wait_status 0
  expect_asked_once
  local trailers=$'Signed-off-by: tester <tester@example.org>\nCo-authored-by: X <x@example.org>'
  expect_message "$composed"$'\n\n'"$trailers"

  git -C "$repo" commit -q --amend -m $'fix(core): old\n\nAcked-by: A <a@example.org>' ||
    fail "git commit --amend -m"
  stage
  run_git commit --amend -s
  wait_row "${type_prompt}fix"
  press Enter
  wait_row "${scope_prompt}core"
  press Enter
  wait_row "${subject_prompt}old"
  press Enter
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press '=#9' Enter
  wait_status 0
  expect_message $'fix(core): old\n\nCloses fix #9\n\nAcked-by: A <a@example.org>\nSigned-off-by: tester <tester@example.org>'
}

# At the amend of "fix(core): merged": the header kept, up to the body
# question, which shows the conflicts git listed.
to_conflicts() {
  wait_row "${type_prompt}fix"
  press Enter
  wait_row "${scope_prompt}core"
  press Enter
  wait_row "${subject_prompt}merged"
  press Enter
  wait_for "${body_prompt}# Conflicts:"
}

# A message with "#" lines of its own, amended: under core.commentChar=auto
# (git chose ";") it is written once, above git's help, and kept whole;
# under "#" the body question says which line git's clean-up will drop, and
# git drops it, as it would without the hook.
amend_comments() {
  link_hook
  local merged=$'fix(core): merged\n\n# Conflicts:\n#   file\n\nthe body'
  git -C "$repo" commit -q --amend --cleanup=verbatim -m "$merged" || fail "git commit --amend"
  start 100 40 "${shell_env[@]}"
  stage
  run_git -c core.commentChar=auto commit --amend
  to_conflicts
  screen_holds '注意: 第' && fail "a note under ; for a # line"
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_message "$merged"
  [ "$(grep -c '^the body$' "$scratch/seen")" -eq 1 ] && grep -q '^; Please enter' "$scratch/seen" &&
    [ "$(grep -n '^; Please enter' "$scratch/seen" | cut -d: -f1)" -gt \
      "$(grep -n '^the body$' "$scratch/seen" | cut -d: -f1)" ] ||
    fail "the editor got: $(cat "$scratch/seen")"

  stage
  run_git commit --amend
  to_conflicts
  wait_row '注意: 第 1 行以 "#" 开头, git 会把它当作注释删除'
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_message $'fix(core): merged\n\nthe body'
  [ "$(grep -c '^the body$' "$scratch/seen")" -eq 1 ] ||
    fail "the editor got: $(cat "$scratch/seen")"
}

# commit.template: its text starts the subject question, its comment line
# stays with git's help, below the message.
template() {
  link_hook
  printf 'from the template\n\n# a hint of the template\n' >"$scratch/template"
  git -C "$repo" config commit.template "$scratch/template" || fail "git config"
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit
  wait_for "$type_prompt" && press =2 Enter
  wait_for "$scope_prompt" && press =test Enter
  wait_row "${subject_prompt}from the template"
  press Enter
  finish_optional
  wait_status 0
  expect_message 'fix(test): from the template'
  [ "$(head -n 1 "$scratch/seen")" = 'fix(test): from the template' ] &&
    grep -q '^# a hint of the template$' "$scratch/seen" ||
    fail "the editor got: $(cat "$scratch/seen")"
}

# core.commentChar=";": git's help stays in the editor, and a "#" body line
# is text, committed as typed. Under "#" the note shows under the answer
# while it is typed, and git's clean-up drops the line, as the note said.
comment_char() {
  link_hook
  start 100 40 "${shell_env[@]}"
  stage
  run_git "-c core.commentChar=';' commit"
  wait_for "$type_prompt" && press =2 Enter
  wait_for "$scope_prompt" && press =test Enter
  wait_for "$subject_prompt" && press =semi Enter
  wait_for "$body_prompt" && press '=#42 was the cause'
  wait_for "${body_prompt}#42 was the cause"
  screen_holds '注意: 第' && fail "a note under ; for a # line"
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_message $'fix(test): semi\n\n#42 was the cause'
  grep -q '^; Please enter' "$scratch/seen" || fail "the editor got: $(cat "$scratch/seen")"

  stage
  run_git commit
  wait_for "$type_prompt" && press =2 Enter
  wait_for "$scope_prompt" && press =test Enter
  wait_for "$subject_prompt" && press =hash Enter
  wait_for "$body_prompt" && press '=see below' M-Enter '=#42 was the cause'
  wait_row '注意: 第 2 行以 "#" 开头, git 会把它当作注释删除'
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_message $'fix(test): hash\n\nsee below'
}

# A commit-msg hook refuses the message: the next git commit offers every
# answer again by Up; the copy it comes from is the owner's alone.
refused() {
  link_hook
  printf '#!/bin/sh\necho refused by commit-msg >&2\nexit 1\n' >"$repo/.git/hooks/commit-msg"
  chmod +x "$repo/.git/hooks/commit-msg"
  start 100 40 "${shell_env[@]}"
  stage
  run_git commit
  answer_all
  wait_status 1
  wait_for 'refused by commit-msg'
  expect_commits 1
  [ "$(stat -c %a "$repo/.git/CMSG_EDITMSG")" = 600 ] || fail "CMSG_EDITMSG is not owner-only"
  rm "$repo/.git/hooks/commit-msg"
  run_git commit
  local prompt answer
  for prompt in "$type_prompt" "$scope_prompt" "$subject_prompt"; do
    answer=fix
    [ "$prompt" = "$scope_prompt" ] && answer=test
    [ "$prompt" = "$subject_prompt" ] && answer='hook works'
    wait_for "$prompt" && press Up
    wait_row "$prompt$answer"
    press Enter
  done
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Up
  wait_row "${closes_prompt}#7"
  press Enter
  wait_status 0
  expect_message "$composed"
}

case $case in
  commit | untouched | amend | interrupt | husky | signoff | template | refused) "$case" ;;
  amend-comments) amend_comments ;;
  comment-char) comment_char ;;
  no-edit) no_edit ;;
  hooks-path) hooks_path ;;
  no-terminal) no_terminal ;;
  *) fail "no case $case" ;;
esac
echo "PASS: $case"
