#!/bin/bash
# What the program tells from the repository at a real terminal: tmux runs a
# shell, the shell runs the built git-cmsg, keys are typed with send-keys and
# the screen is read with capture-pane.
#
# Usage: repository.sh CASE GIT_CMSG
#        repository.sh --list      (the cases, one a line)
# GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program on its
# command line (for instance "qemu-arm -L /usr/arm-linux-gnueabihf").
#
# Every wait polls the screen or a file until a state shows, with a deadline.
# The one fixed sleep is where nothing must show for a while. The tmux server
# has a socket of its own in a temporary directory and is the only one this
# script ends.
set -u
cases="outside unstaged conflict no-git progress interrupted taken"
. "$(dirname "$0")/lib.sh"

# A directory outside any repository, and a git that makes the same commit
# from the same index and message every time (fixed dates).
outside=$scratch/outside
mkdir -p "$outside"
export GIT_AUTHOR_DATE='2001-02-03T04:05:06Z' GIT_COMMITTER_DATE='2001-02-03T04:05:06Z'
run_env+=(GIT_AUTHOR_DATE="$GIT_AUTHOR_DATE" GIT_COMMITTER_DATE="$GIT_COMMITTER_DATE" LANG=C.UTF-8)

note='提示: 暂存区没有改动, git 将没有可提交的内容 (钩子可能会暂存文件)'
progress_row='git 正在运行… [0-9]+ 秒'

# The answers of every run here, each typed once its question shows; and
# the same as the lines a piped run reads.
# Ctrl-U first: with -amend each question starts with the previous answer.
answer_all() {
  wait_for "$type_prompt" && press C-u =2 Enter
  wait_for "$scope_prompt" && press C-u =core Enter
  wait_for "$subject_prompt" && press C-u '=reject empty input' Enter
  wait_for "$body_prompt" && press C-u Enter
  wait_for "$breaking_prompt" && press C-u Enter
  wait_for "$closes_prompt" && press C-u '=#7' Enter
}
piped_answers=$'2\ncore\nreject empty input\n\n\n#7\n'

# The rows from the one after the closes question to the one before the
# status.
rows_after_answers() {
  screen | awk -v p="$closes_prompt" '/^status=/ { exit } found { print } index($0, p) == 1 { found = 1 }'
}

no_progress_row() {
  ! screen_has_row_matching "$progress_row"
}

# ---- cases ----

# Outside a working tree: git's own message at once, status 1, no question.
# With TERM=dumb there is no early look: the questions come as before.
outside() {
  git init -q --bare "$scratch/bare.git" || fail "git init --bare"
  local dir expected
  for dir in "$outside" "$scratch/bare.git"; do
    expected=$(cd "$dir" && env -i "${run_env[@]}" git status --porcelain 2>&1)
    [ -n "$expected" ] || fail "git said nothing in $dir"
    start -C "$dir" 100 40 TERM=screen
    begin_cmsg
    wait_row "status=1"
    [ "$(row_of "$expected")" -gt 0 ] || fail "git's message is not on the screen: $expected"
    [ "$(row_of "status=1")" -eq $(($(row_of "$expected") + 1)) ] ||
      fail "more than git's message before the status"
    screen_holds "$(rstrip "$type_prompt")" && fail "a question was asked in $dir"
  done

  start -C "$outside" 100 40 TERM=dumb
  begin_cmsg
  wait_for "$type_prompt"
  screen_holds 'fatal:' && fail "TERM=dumb: git was asked before the questions"
  press C-d
  wait_for "$type_prompt" 2
  press C-d
  wait_for '输入已结束, 未提交'
  wait_row "status=1"
}

# Nothing staged: the note after the first answer, between it and the next
# question, which git has time to look at while the first question waits for
# its answer; the questions as ever; git refuses in the end. With -amend
# there is no note.
unstaged() {
  start 100 40 TERM=screen
  echo changed >"$repo/file"  # changed, but not staged
  begin_cmsg
  answer_all
  wait_row "status=1"
  local note_at type_at
  note_at=$(row_of "$note")
  type_at=$(row_of "${type_prompt}2")
  [ "$type_at" -gt 0 ] && [ "$note_at" -gt "$type_at" ] &&
    [ "$(row_of "${scope_prompt}core")" -eq $((note_at + 1)) ] ||
    fail "the note (row $note_at) is not between the first answer and the row of the next question"
  [ "$(screen | grep -cxF -- "$note")" -eq 1 ] || fail "the note shows more than once"
  [ "$(git -C "$repo" rev-list --count HEAD)" = 1 ] || fail "a commit was made"

  begin_cmsg -amend
  answer_all
  wait_row "status=0"
  screen_holds "$note" && fail "the note was shown with -amend"
  expect_subject "fix(core): reject empty input"
  git -C "$repo" checkout -q -- file
}

# An unresolved conflict: git's words for it right after the first answer,
# no second question, status 1, no commit; the first question as ever.
conflict() {
  git -C "$repo" checkout -q -b other || fail "git checkout"
  echo other >"$repo/file" && git -C "$repo" commit -qam other || fail "commit on other"
  git -C "$repo" checkout -q - || fail "git checkout -"
  echo mine >"$repo/file" && git -C "$repo" commit -qam mine || fail "commit on the branch"
  git -C "$repo" merge -q other >/dev/null 2>&1 && fail "the merge did not conflict"
  local head words
  head=$(git -C "$repo" rev-parse HEAD)
  words=$(cd "$repo" && LANG=C git commit -m x 2>&1 >/dev/null) && fail "git committed with a conflict"
  start 100 40 TERM=screen
  begin_cmsg
  wait_for "$type_prompt" && press =2 Enter
  wait_row "status=1"
  [ "$(rows_between "${type_prompt}2" "status=1" | sed '/^$/d')" = "$words" ] ||
    fail "not git's words (on standard error) between the answer and the status"
  screen_holds "$(rstrip "$scope_prompt")" && fail "the second question was asked"
  [ "$(git -C "$repo" rev-parse HEAD)" = "$head" ] || fail "a commit was made"
}

# The rows strictly between the first row equal to the first text and the
# next one equal to the second.
rows_between() {
  screen | awk -v a="$1" -v b="$2" '$0 == b && found { exit } found { print } $0 == a { found = 1 }'
}

# No git on PATH: at a terminal the failure a piped run ends with, before
# any question.
no_git() {
  local nogit=$scratch/nogit
  mkdir -p "$nogit"
  # The launcher, when there is one, is still found.
  [ -z "$launcher" ] || ln -s "$(command -v "${launcher%% *}")" "$nogit/" || fail "ln -s"
  local piped
  piped=$(cd "$repo" && printf '%s' "$piped_answers" |
    env -i "${run_env[@]}" PATH="$nogit" $launcher "$program" | tail -n 1)
  [ "$piped" = 'exec: "git": executable file not found in $PATH' ] ||
    fail "the piped run ended with: $piped"
  start 100 40 TERM=screen
  blank_screen
  press "=PATH=$nogit $cmsg; echo \"status=\$?\"" Enter
  wait_row "status=1"
  [ "$(row_of "status=1")" -eq $(($(row_of "$piped") + 1)) ] ||
    fail "not the failure alone before the status"
  screen_holds "$(rstrip "$type_prompt")" && fail "a question was asked"
  return 0
}

# A pre-commit hook that sleeps 3 s before it writes: the line counts up
# while nothing has come, and afterwards the screen holds exactly what a run
# without the wait shows, its last rows git's report as a piped run writes it.
progress() {
  local flag=$scratch/slow
  printf '#!/bin/sh\nif [ -f "%s" ]; then sleep 3; fi\necho hook ran\n' "$flag" \
    >"$repo/.git/hooks/pre-commit"
  chmod +x "$repo/.git/hooks/pre-commit"
  echo staged >"$repo/staged" && git -C "$repo" add staged || fail "git add"
  start 100 40 TERM=screen

  begin_cmsg
  answer_all
  wait_row "status=0"
  screen_holds "$note" && fail "the note was shown with a file staged"
  local fast
  fast=$(rows_after_answers)
  git -C "$repo" reset -q --soft HEAD~1 || fail "git reset"

  : >"$flag"
  begin_cmsg
  answer_all
  wait_row 'git 正在运行… 1 秒'
  wait_row 'git 正在运行… 2 秒'
  wait_row "status=0"
  no_progress_row || fail "the line is still on the screen"
  local slow
  slow=$(rows_after_answers)
  [ "$slow" = "$fast" ] ||
    fail "after the wait the rows differ from a run without it:"$'\n'"$slow"$'\n--- without:\n'"$fast"

  rm -f "$flag"
  git -C "$repo" reset -q --soft HEAD~1 || fail "git reset"
  local report
  report=$(cd "$repo" && printf '%s' "$piped_answers" |
    env -i "${run_env[@]}" TERM=screen $launcher "$program" 2>&1 |
    awk -v p="$closes_prompt" 'found { print } index($0, p) == 1 { found = 1 }' |
    sed 's/[[:space:]]*$//')
  case $report in
    *'hook ran'*'fix(core): reject empty input'*) ;;
    *) fail "the piped run's report is not git's: $report" ;;
  esac
  [ "$(printf '%s\n' "$slow" | tail -n "$(printf '%s\n' "$report" | wc -l)")" = "$report" ] ||
    fail "git's report differs from the piped run's:"$'\n'"$slow"$'\n--- piped:\n'"$report"
}

# Ctrl-C while git runs, with the count on the screen: git, its hook and the
# program end by the interrupt, the count goes with them, no commit.
interrupted() {
  local dir=$scratch/hook
  mkdir -p "$dir"
  cat >"$repo/.git/hooks/pre-commit" <<EOF
#!/bin/sh
i=0
while [ ! -f "$dir/finish" ] && [ \$i -lt 1200 ]; do sleep 0.05; i=\$((i + 1)); done
EOF
  chmod +x "$repo/.git/hooks/pre-commit"
  echo staged >"$repo/staged" && git -C "$repo" add staged || fail "git add"
  start 100 40 TERM=screen
  blank_screen
  press "=$cmsg" Enter
  answer_all
  wait_row 'git 正在运行… 1 秒'
  press C-c
  wait_for_shell
  # The prompt, with nothing on its row or below it: it would be drawn over
  # the start of the count's row.
  await "the shell's prompt alone" last_row_is '$'
  screen_holds '正在运行…' && fail "the count is still on the screen"
  shell 'echo "status=$?"'
  wait_row 'status=130'
  : >"$dir/finish"
  [ "$(git -C "$repo" rev-list --count HEAD)" = 1 ] || fail "a commit was made"
  # Ended by a signal while git ran, the program leaves its message file.
  rm -f "$scratch/tmp"/git_commit_*
}

# A hook that takes the terminal for its own settings, as pinentry does to
# ask for a passphrase: no line while it has it, the count again once it has
# given the settings back.
taken() {
  local dir=$scratch/hook
  mkdir -p "$dir"
  cat >"$repo/.git/hooks/pre-commit" <<EOF
#!/bin/sh
# Each wait ends after 60 s at most.
wait_for_file() {
  i=0
  while [ ! -f "\$1" ] && [ \$i -lt 1200 ]; do sleep 0.05; i=\$((i + 1)); done
}
saved=\$(stty -g </dev/tty) || exit 1
stty -echo -icanon </dev/tty
: >"$dir/taken"
wait_for_file "$dir/release"
stty "\$saved" </dev/tty
wait_for_file "$dir/finish"
exit 0
EOF
  chmod +x "$repo/.git/hooks/pre-commit"
  echo staged >"$repo/staged" && git -C "$repo" add staged || fail "git add"
  start 100 40 TERM=screen

  begin_cmsg
  answer_all
  await "the hook to take the terminal" test -f "$dir/taken"
  # Nothing shows for a while: time has to pass, past the first two seconds.
  sleep 2.5
  no_progress_row || fail "the line was drawn while the hook had the terminal"
  : >"$dir/release"
  await "the line to come back" screen_has_row_matching "$progress_row"
  : >"$dir/finish"
  wait_row "status=0"
  no_progress_row || fail "the line is still on the screen"
}

case $case in
  no-git) no_git ;;
  *) "$case" ;;
esac
echo "PASS: $case"
