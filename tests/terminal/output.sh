#!/bin/bash
# git's output at a real terminal: tmux runs a shell, the shell runs the built
# git-cmsg, keys are typed with send-keys, the screen is read with capture-pane
# and the bytes the terminal got with pipe-pane. What git and its hooks write
# shows while git runs, and the bytes are in the end those of a piped run; a
# hook's question on /dev/tty keeps its row and its answer; a git ended by a
# signal leaves what it showed above the failure.
#
# Usage: output.sh CASE GIT_CMSG
#        output.sh --list      (the cases, one a line)
# GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program on its
# command line (for instance "qemu-arm -L /usr/arm-linux-gnueabihf").
#
# Every wait polls the screen or a file until a state shows, with a deadline.
# The fixed sleeps are where nothing must show for a while.
set -u
cases="live ask killed"
if [ "${1:-}" = --list ]; then
  printf '%s\n' $cases
  exit 0
fi
case=$1
program=$2
launcher=${GIT_CMSG_TERMINAL_LAUNCHER:-}

. "$(dirname "$0")/lib.sh"

hook=$repo/.git/hooks/pre-commit
flags=$scratch/flags
mkdir -p "$flags"
progress_row='git 正在运行… [0-9]+ 秒'
# The same commit from the same index and answers, at the terminal or not.
dates=(GIT_AUTHOR_DATE='2001-02-03T04:05:06Z' GIT_COMMITTER_DATE='2001-02-03T04:05:06Z')
export "${dates[@]}"

# The start of every hook here: wait_for waits for a file, a minute at most.
hook_start='#!/bin/sh
wait_for() {
  i=0
  while [ ! -f "$1" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
}
'

# Answers the questions, the type question being on the screen.
answer_all() {
  press =2 Enter
  wait_for "$scope_prompt" && press =core Enter
  wait_for "$subject_prompt" && press '=reject empty input' Enter
  finish_optional
}
piped_answers=$'2\ncore\nreject empty input\n\n\n\n'

# What a piped run with the same answers writes after the last question.
piped_report() {
  local out
  out=$(cd "$repo" && printf '%s' "$piped_answers" | $cmsg 2>&1 && printf x)
  out=${out%x}
  printf '%s' "${out#*"$closes_prompt"$'\n'}"
}

no_progress_row() {
  ! screen_has_row_matching "$progress_row"
}

# The rows from the one after the closes question to the one before the
# status.
rows_after_answers() {
  screen | awk -v p="$(rstrip "$closes_prompt")" '/^status=/ { exit } found { print } index($0, p) == 1 { found = 1 }'
}

# ---- cases ----

# A hook that is silent for a while, then writes a line at a time, each only
# once the one before has been seen on the screen: the line that counts
# shows while nothing has come and never again after; the bytes from git's
# first text to the end are a piped run's, leading and trailing white space
# dropped, line ends as the terminal turns them.
live() {
  printf '%s' "$hook_start" >"$hook"
  cat >>"$hook" <<EOF
if [ -f "$flags/live" ]; then
  wait_for "$flags/counted"
fi
printf '\n  第 1 行\n'
[ -f "$flags/live" ] && wait_for "$flags/1"
printf '第 2 行 \n'
[ -f "$flags/live" ] && wait_for "$flags/2"
printf '第 3 行\n\n'
EOF
  chmod +x "$hook"
  start 100 40 TERM=screen LANG=C.UTF-8 "${dates[@]}"
  tm pipe-pane -t test -o "cat >>'$scratch/bytes'" || fail "tmux pipe-pane"
  : >"$flags/live"
  run_cmsg
  answer_all
  wait_row 'git 正在运行… 1 秒'
  : >"$flags/counted"
  wait_row '第 1 行'
  no_progress_row || fail "the line still shows after git wrote"
  screen_holds '第 2 行' 1 && fail "line 2 before the hook wrote it"
  # Past the next whole second: the line does not come back.
  sleep 1.5
  no_progress_row || fail "the line came back after git wrote"
  screen_has_row_matching 'status=[0-9]+' && fail "the run ended while the hook waited"
  : >"$flags/1"
  wait_row '第 2 行'
  screen_holds '第 3 行' 1 && fail "line 3 before the hook wrote it"
  : >"$flags/2"
  wait_status 0
  expect_subject "fix(core): reject empty input"

  # The piped run makes the same commit again, without the waits.
  rm "$flags/live"
  git -C "$repo" reset -q --soft HEAD~1 || fail "git reset"
  local expected
  expected=$(piped_report && printf x)
  expected=${expected%x}
  case $expected in
    '第 1 行'$'\n''第 2 行 '$'\n''第 3 行'$'\n\n''[master '*'] fix(core): reject empty input'$'\n'*) ;;
    *) fail "the piped run's report is not the hook's and git's: $expected" ;;
  esac
  local rows
  rows=$(rows_after_answers)
  [ "$rows" = $'\n'"$(printf '%s' "$expected" | sed 's/[[:space:]]*$//')" ] ||
    fail "the rows after the answers are not a blank row and the piped report:"$'\n'"$rows"$'\n--- piped:\n'"$expected"
  await "the bytes on file" grep -q 'status=0' "$scratch/bytes"
  local bytes
  bytes=$(cat "$scratch/bytes" && printf x)
  bytes=${bytes%x}
  bytes=${bytes#*"$(rstrip "$closes_prompt")"}  # the prompt, then the answer
  bytes=${bytes#*'第 1 行'}
  bytes='第 1 行'${bytes%%status=0*}
  [ "$bytes" = "${expected//$'\n'/$'\r\n'}" ] ||
    fail "the bytes differ from the piped run's:"$'\n'"$(printf '%s' "$bytes" | od -c | head -20)"
}

# A hook that asks on /dev/tty and reads the answer from there: the count
# stands on the row below the question, never on it; the typed answer shows
# beside the question; once answered nothing of the count is left.
ask() {
  printf '%s' "$hook_start" >"$hook"
  cat >>"$hook" <<'EOF'
printf '确定要提交吗? [y/N] ' >/dev/tty
read answer </dev/tty
echo "答案: $answer"
[ "$answer" = y ]
EOF
  chmod +x "$hook"
  # Few rows: the questions fill them, and the count's row is made by
  # scrolling.
  start 100 14 TERM=screen LANG=C.UTF-8 "${dates[@]}"
  run_cmsg
  answer_all
  local question='确定要提交吗? [y/N]'
  wait_row "$question"
  wait_row 'git 正在运行… 2 秒'
  screen_has_row "$question" || fail "the question was drawn over"
  [ "$(screen | grep -A1 -xF -- "$question" | sed -n 2p)" = 'git 正在运行… 2 秒' ] ||
    fail "the count is not on the row below the question"
  press =y
  wait_row "$question y"
  # Redrawn at least once with the answer on the screen.
  local shown
  shown=$(screen | grep -oE "$progress_row" | grep -oE '[0-9]+')
  wait_row "git 正在运行… $((shown + 1)) 秒"
  screen_has_row "$question y" || fail "the answer was drawn over"
  press Enter
  wait_status 0
  expect_subject "fix(core): reject empty input"
  no_progress_row || fail "the count was left behind"
  local rows
  rows=$(rows_after_answers)
  case $rows in
    $'\n'"$question y"$'\n''答案: y'$'\n''[master '*'] fix(core): reject empty input'$'\n'*) ;;
    *) fail "the rows after the answers:"$'\n'"$rows" ;;
  esac
  screen | grep -qF '秒' && fail "something of the count is left"
}

# git killed by a signal after a hook wrote: what was shown stays, and the
# failure's text follows on a row of its own (a piped run shows only the
# text).
killed() {
  printf '#!/bin/sh\nprintf "  before  \\n\\n"\nkill -KILL $PPID\n' >"$hook"
  chmod +x "$hook"
  stage
  local piped
  piped=$(piped_report)
  [ "$piped" = 'signal: killed' ] || fail "the piped run says: $piped"
  start 100 40 TERM=screen LANG=C.UTF-8 "${dates[@]}"
  run_cmsg
  answer_all
  wait_status 1
  local rows
  rows=$(rows_after_answers)
  [ "$rows" = $'\n''before'$'\n''signal: killed' ] || fail "the rows after the answers:"$'\n'"$rows"
}

case " $cases " in
  *" $case "*) "$case" ;;
  *) fail "no case $case" ;;
esac
echo "PASS: $case"
