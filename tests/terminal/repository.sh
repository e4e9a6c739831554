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
cases="outside unstaged progress taken"
if [ "${1:-}" = --list ]; then
  printf '%s\n' $cases
  exit 0
fi
case=$1
program=$2
launcher=${GIT_CMSG_TERMINAL_LAUNCHER:-}

fail() {
  printf 'FAIL (%s): %s\n' "$case" "$*" >&2
  if [ -S "${sock:-}" ]; then
    printf -- '--- screen:\n%s\n---\n' "$(screen)" >&2
  fi
  exit 1
}

for tool in tmux git stty; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (tools/deps installs it)"
done
[ -x "$program" ] || fail "no program at $program"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/git-cmsg-terminal.XXXXXX") || fail "mktemp -d"
scratch=$(cd "$scratch" && pwd -P)
sock=$scratch/tmux.sock
cleanup() {
  [ -S "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# Slow launchers (an emulator, a sanitizer build) get longer.
deadline_seconds=${GIT_CMSG_TERMINAL_DEADLINE:-30}

# A git kept away from the user's configuration, that finds no repository
# above the scratch directory, and makes the same commit from the same index
# and message every time (fixed dates).
home=$scratch/home
repo=$scratch/repo
outside=$scratch/outside
mkdir -p "$home" "$repo" "$outside"
export HOME=$home GIT_CONFIG_NOSYSTEM=1 XDG_CONFIG_HOME=$home/.config
export GIT_CEILING_DIRECTORIES=$scratch
export GIT_AUTHOR_DATE='2001-02-03T04:05:06Z' GIT_COMMITTER_DATE='2001-02-03T04:05:06Z'
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
git config --global user.name tester
git config --global user.email tester@example.org
git init -q "$repo" || fail "git init"
echo start >"$repo/file"
git -C "$repo" add file && git -C "$repo" commit -qm "chore(test): start" || fail "first commit"

# The environment of every run of the program, at the terminal or not.
run_env=(HOME="$home" PATH="$PATH" GIT_CONFIG_NOSYSTEM=1 GIT_CEILING_DIRECTORIES="$scratch"
  GIT_AUTHOR_DATE="$GIT_AUTHOR_DATE" GIT_COMMITTER_DATE="$GIT_COMMITTER_DATE" LANG=C.UTF-8)

# ---- tmux ----

# -u: capture-pane writes UTF-8 whatever this script's locale.
tm() {
  tmux -u -S "$sock" "$@"
}

# Starts a window running an interactive sh in the directory given, with
# run_env and the variables given after the directory.
start() {
  local dir=$1
  shift
  [ -S "$sock" ] && tm kill-server 2>/dev/null
  # A new server on a socket of its own: the old one may not have let go of
  # its socket yet.
  starts=$((${starts:-0} + 1))
  sock=$scratch/tmux.$starts.sock
  tm -f /dev/null new-session -d -s test -x 100 -y 40 -c "$dir" \
    env -i "${run_env[@]}" PS1='$ ' ENV= "$@" sh -i ||
    fail "tmux new-session"
  await "the shell's prompt" screen_has_row_matching '\$'
}

# The screen, one line per row, trailing blanks removed.
screen() {
  tm capture-pane -p -t test | sed 's/[[:space:]]*$//'
}

# Runs the command given after WHAT until it succeeds, polling; fails as
# having waited for WHAT once the deadline has passed.
await() {
  local what=$1 end=$((SECONDS + deadline_seconds))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && fail "waited ${deadline_seconds}s for $what"
    sleep 0.05
  done
}

screen_has_row_matching() {
  screen | grep -qxE -- "$1"
}

screen_has_row() {
  screen | grep -qxF -- "$1"
}

screen_holds() {
  screen | grep -qF -- "$1"
}

# The text without its trailing blanks, as screen shows rows.
rstrip() {
  local text=$1
  while [[ $text == *[[:space:]] ]]; do
    text=${text%[[:space:]]}
  done
  printf '%s' "$text"
}

# Waits until the screen has a row exactly equal to the text.
wait_row() {
  local text
  text=$(rstrip "$1")
  await "the row \"$text\"" screen_has_row "$text"
}

# Waits until the screen holds the text (a fixed string) somewhere.
wait_for() {
  local text
  text=$(rstrip "$1")
  await "\"$text\"" screen_holds "$text"
}

last_row_is() {
  [ "$(screen | grep -v '^$' | tail -n 1)" = "$1" ]
}

# Types keys: a word beginning with = is typed as text, any other names a key.
press() {
  local key
  for key in "$@"; do
    case $key in
      =*) tm send-keys -t test -l -- "${key#=}" ;;
      *) tm send-keys -t test "$key" ;;
    esac
  done
}

# Starts the program with the arguments given on a blank screen, so that
# nothing from an earlier run can be taken for this one's; its status shows
# as "status=N" when it ends.
run_cmsg() {
  await "the shell's prompt" last_row_is '$'
  tm send-keys -R -t test \; clear-history -t test
  await "the screen to be cleared" last_row_is ''
  press "=$launcher $program $*; echo \"status=\$?\"" Enter
}

type_prompt='选择或输入一个提交类型(必填): '
scope_prompt='说明本次提交的影响范围(必填): '
subject_prompt='对本次提交进行简短描述(必填): '
body_prompt='对本次提交进行完整描述(选填): '
breaking_prompt='如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): '
closes_prompt='如果本次提交针对某个issue, 列出关闭的issues(选填): '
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

# The row number of the first row exactly equal to the text, 0 for none.
row_of() {
  screen | awk -v t="$1" '$0 == t { print NR; found = 1; exit } END { if (!found) print 0 }'
}

# Whether the type question shows at least the given number of times.
type_prompt_shows() {
  [ "$(screen | grep -cF -- "$(rstrip "$type_prompt")")" -ge "$1" ]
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
    start "$dir" TERM=screen
    run_cmsg
    wait_row "status=1"
    [ "$(row_of "$expected")" -gt 0 ] || fail "git's message is not on the screen: $expected"
    [ "$(row_of "status=1")" -eq $(($(row_of "$expected") + 1)) ] ||
      fail "more than git's message before the status"
    screen_holds "$(rstrip "$type_prompt")" && fail "a question was asked in $dir"
  done

  start "$outside" TERM=dumb
  run_cmsg
  wait_for "$type_prompt"
  screen_holds 'fatal:' && fail "TERM=dumb: git was asked before the questions"
  press C-d
  await "the type question again" type_prompt_shows 2
  press C-d
  wait_for '输入已结束, 未提交'
  wait_row "status=1"
}

# Nothing staged: the note first, then the questions as ever; git refuses in
# the end. With -amend there is no note.
unstaged() {
  start "$repo" TERM=screen
  echo changed >"$repo/file"  # changed, but not staged
  run_cmsg
  wait_row "$note"
  wait_for "$type_prompt"
  local note_at list_at
  note_at=$(row_of "$note")
  list_at=$(row_of '[1] feat:       新的功能')
  [ "$note_at" -gt 0 ] && [ "$list_at" -eq $((note_at + 1)) ] ||
    fail "the note (row $note_at) is not the row before the list (row $list_at)"
  answer_all
  wait_row "status=1"
  [ "$(git -C "$repo" rev-list --count HEAD)" = 1 ] || fail "a commit was made"

  run_cmsg -amend
  answer_all
  wait_row "status=0"
  screen_holds "$note" && fail "the note was shown with -amend"
  [ "$(git -C "$repo" log -1 --format=%s)" = "fix(core): reject empty input" ] ||
    fail "the amended message is $(git -C "$repo" log -1 --format=%s)"
  git -C "$repo" checkout -q -- file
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
  start "$repo" TERM=screen

  run_cmsg
  answer_all
  wait_row "status=0"
  local fast
  fast=$(rows_after_answers)
  git -C "$repo" reset -q --soft HEAD~1 || fail "git reset"

  : >"$flag"
  run_cmsg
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
  start "$repo" TERM=screen

  run_cmsg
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

case " $cases " in
  *" $case "*) "$case" ;;
  *) fail "no case $case" ;;
esac
echo "PASS: $case"
