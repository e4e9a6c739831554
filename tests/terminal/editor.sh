#!/bin/bash
# The line editor in a real terminal: tmux runs a shell, the shell runs the
# built git-cmsg in a temporary git repository, keys are typed with
# send-keys, the screen is read with capture-pane, and the commit is read back
# with git log.
#
# Usage: editor.sh CASE GIT_CMSG
#        editor.sh --list      (the cases, one a line)
# GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program on its
# command line (for instance "qemu-arm -L /usr/arm-linux-gnueabihf").
#
# Every wait polls the screen until a state shows, with a deadline; there are
# no fixed sleeps. The tmux server has a socket of its own in a temporary
# directory and is the only one this script ends.
set -u
cases="chinese-utf8 chinese-c chinese-unset wrap keys eof interrupt interrupt-git suspend"
cases="$cases suspend-git jobs-git paste dumb lines paste-text"
. "$(dirname "$0")/lib.sh"

# ---- cases ----

# Chinese text inserted, erased with Backspace and moved over with Left and
# Right; the screen shows what the commit records. $@: the locale variables.
chinese() {
  start 80 24 TERM=screen "$@"
  run_cmsg
  press =1 Enter
  wait_for "$scope_prompt"
  press =核心模块
  wait_row "${scope_prompt}核心模块"
  press BSpace BSpace
  wait_row "${scope_prompt}核心"
  press Left =X
  wait_row "${scope_prompt}核X心"
  press Right =好
  wait_row "${scope_prompt}核X心好"
  press Left Left Left BSpace =中
  wait_row "${scope_prompt}中X心好"
  press Enter
  wait_for "$subject_prompt"
  press =主题 Left =的 Enter
  finish_optional
  wait_status 0
  # The rows the answers were typed on still show exactly what was taken.
  screen | grep -qxF "${scope_prompt}中X心好" || fail "the scope's row changed"
  screen | grep -qxF "${subject_prompt}主的题" || fail "the subject's row is not 主的题"
  expect_subject "feat(中X心好): 主的题"
}

# A long answer in a narrow window, edited across the wrap, then the window
# made wider: the line is redrawn once, at the new width.
wrap() {
  start 30 24 TERM=screen LANG=C.UTF-8
  wrapped_scope
  # Right over the wrap, then erase back across it.
  press Right Right Right Right BSpace BSpace BSpace
  wait_row 'abcdefghij中文字符klmnopqrXYsw'
  wait_row 'xyz0123456789末尾'
  # A wide character that no longer fits at the end of the row moves on.
  press =中
  wait_row 'abcdefghij中文字符klmnopqrXYs'
  wait_row '中wxyz0123456789末尾'
  tm resize-window -t test -x 40 -y 24
  wait_row "${scope_prompt}abcdefghij"
  wait_row '中文字符klmnopqrXYs中wxyz0123456789末尾'
  [ "$(screen | grep -c 'klmnopqr')" -eq 1 ] || fail "the resized line shows more than once"
  tm resize-window -t test -x 26 -y 24
  wait_row '说明本次提交的影响范围(必'
  wait_row '填): abcdefghij中文字符klm'
  wait_row 'nopqrXYs中wxyz0123456789末'
  wait_row '尾'
  [ "$(screen | grep -c 'abcdefghij')" -eq 1 ] || fail "the resized line shows more than once"
  [ "$(screen | grep -c 'nopqr')" -eq 1 ] || fail "the resized line shows more than once"
  tm resize-window -t test -x 80 -y 24
  wait_row "${scope_prompt}abcdefghij中文字符klmnopqrXYs中wxyz0123456789末尾"
  [ "$(screen | grep -c 'nopqr')" -eq 1 ] || fail "the resized line shows more than once"
  press Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(abcdefghij中文字符klmnopqrXYs中wxyz0123456789末尾): s"
}

# One run per row of the table: keys typed at the scope question, and the
# scope the commit records (what the row shows).
key_row() {
  local expected=$1
  shift
  run_cmsg
  press =1 Enter
  wait_for "$scope_prompt"
  press "$@"
  wait_row "${scope_prompt}${expected}"
  press Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat($expected): s"
}

keys() {
  start 80 24 TERM=screen LANG=C.UTF-8
  key_row aXbc      =abc Left Left =X
  key_row abXc      =abc Home Right Right =X
  key_row abXc      =abc C-b C-b C-f =X
  key_row Xabc      =abc Home =X
  key_row abcX      =abc Home End =X
  key_row Xabc      =abc C-a =X
  key_row abcX      =abc C-a C-e =X
  key_row ab        =abc BSpace
  key_row ab        =abc C-h
  key_row bc        =abc Home DC
  key_row bc        =abc Home C-d
  key_row def       '=abc def' Left Left Left C-u
  key_row 'abc'     '=abc def' Left Left Left C-k
  key_row 'abc X'   '=abc def' C-w =X
  key_row 'X'       '=src/main.cc' C-w =X
  key_row '核心 X'  '=核心 模块' C-w =X
  # Kills in a row make one kill, which Ctrl-Y puts back whole, as in bash.
  key_row 'ab cd ef'    '=ab cd ef' C-w C-w C-y
  key_row 'ab cd ef'    '=ab cd ef' Left Left C-k C-w C-y
  key_row 'xy abc def'  '=abc def' C-a C-k '=xy ' C-y
  key_row 'foo.bar baz' '=foo.bar baz' M-BSpace M-BSpace C-y
  key_row 'ab cdcd'     '=ab cd' C-w C-y C-y
  key_row 'x x'         '=abc' C-u =x C-u C-y =' ' C-y
  # A combining mark moves and goes with the character before it.
  run_cmsg
  press =1 Enter
  wait_for "$scope_prompt"
  press =$'e\xcc\x81x' Left BSpace =a Enter  # U+0301 after e
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(ax): s"

  # Up and Down offer the question's own answers only: first the one of the
  # last message git was given (the run before committed "feat(ax): s"), then
  # this run's earlier answers to the same question.
  run_cmsg
  press =x Enter  # not a type: asked again
  wait_for "$type_prompt" 2
  press Up
  wait_row "${type_prompt}feat"
  press Up
  wait_row "${type_prompt}x"
  press Down
  wait_row "${type_prompt}feat"
  press Enter
  wait_for "$scope_prompt"
  press =first Enter
  wait_for "$subject_prompt"
  press =z Up
  wait_row "${subject_prompt}s"
  # Nothing before it: not the scope's answer, nor the type's.
  press Up Down
  wait_row "${subject_prompt}z"
  press Up =' again' Enter
  finish_optional
  wait_status 0
  expect_subject "feat(first): s again"

  # Tab completes a type name from its beginning; "f" leaves a choice.
  run_cmsg
  press =re Tab
  wait_row "${type_prompt}refactor"
  press Enter
  wait_for "$scope_prompt"
  press =a Enter
  wait_for "$subject_prompt"
  # Where nothing is completed Tab types nothing; nor does Ctrl-V before a
  # control key, nor Alt-Enter where an answer has one line.
  press =s Tab C-v C-a C-v Tab M-Enter C-v C-j =t
  wait_row "${subject_prompt}st"
  press Enter
  finish_optional
  wait_status 0
  expect_subject "refactor(a): st"
  run_cmsg
  press =f Tab
  wait_row "${type_prompt}f"
  press Enter
  wait_for "$type_prompt" 2
  press =fe Tab
  wait_row "${type_prompt}feat"
  press Enter
  wait_for "$scope_prompt"
  press =x Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(x): s"
}

# Ctrl-D on an empty line: once asks again (an optional question moves on),
# twice in a row ends the input.
eof() {
  start 100 30 TERM=screen LANG=C.UTF-8
  run_cmsg
  press =1 Enter
  wait_for "$scope_prompt"
  press C-d
  wait_for "$scope_prompt" 2
  press =core Enter
  wait_for "$subject_prompt"
  press =s Enter
  wait_for "$body_prompt"
  press C-d
  wait_for "$breaking_prompt"
  press Enter
  wait_for "$closes_prompt"
  press Enter
  wait_status 0
  screen | grep -qF '^D' && fail "the end-of-file key was echoed"
  expect_message "feat(core): s"

  local head
  head=$(git -C "$repo" rev-parse HEAD)
  run_cmsg
  type_and_scope 1 x
  press C-d
  wait_for "$subject_prompt" 2
  press C-d
  wait_for '输入已结束, 未提交'
  wait_status 1
  [ "$(git -C "$repo" rev-parse HEAD)" = "$head" ] || fail "a commit was made after the end of input"
}

# ---- job control ----

# The process of the pane's shell whose parent is the given one.
child_of() {
  ps -A -o pid= -o ppid= | awk -v parent="$1" '$2 == parent { print $1; exit }'
}

# The state ps shows for a process ('' once it has ended).
state() {
  ps -o stat= -p "$1" 2>/dev/null | tr -d ' '
}
is_stopped() {
  case $(state "$1") in T*) return 0 ;; esac
  return 1
}
is_running() {
  case $(state "$1") in '' | T* | Z*) return 1 ;; esac
  return 0
}
has_ended() {
  [ -z "$(state "$1")" ]
}

# Starts the program ($cmsg) on a cleared screen, with a change staged, and
# types 核心 at the scope question. Sets program_pid, and git_pid when git runs the program.
to_scope() {
  blank_screen
  stage
  press "=$cmsg" Enter
  wait_for "$type_prompt"
  press =1 Enter
  wait_for "$scope_prompt"
  press =核心
  wait_for "${scope_prompt}核心"
  local first
  first=$(child_of "$(tm display-message -p -t test '#{pane_pid}')")
  git_pid=""
  program_pid=$first
  if [ "$cmsg" = "git cmsg" ]; then
    git_pid=$first
    program_pid=$(child_of "$git_pid")
  fi
  [ -n "$program_pid" ] || fail "no process of the program"
}

# The terminal's settings as the shell has them now, against those before.
expect_stty() {
  shell "stty -g >'$scratch/now'"
  cmp -s "$scratch/before" "$scratch/now" ||
    fail "stty -g before: $(cat "$scratch/before"), $1: $(cat "$scratch/now")"
}

# Ctrl-Z at the scope question: the program (and git, when it runs the
# program) stopped, the terminal as it was; then fg: the line redrawn, and
# every process running again. $1, when given, is run while stopped.
suspend_and_continue() {
  press C-z
  wait_for 'Stopped'
  wait_for_shell
  local pid
  for pid in $program_pid $git_pid; do
    await "process $pid to stop" is_stopped "$pid"
  done
  expect_stty "while stopped"
  if [ -n "${1:-}" ]; then
    "$1"
  fi
  press =fg Enter
  wait_for "${scope_prompt}核心" 2
  for pid in $program_pid $git_pid; do
    await "process $pid to run again (it is $(state "$pid"))" is_running "$pid"
  done
}

# Ctrl-C at the scope question: the program (and git) end by the interrupt,
# the terminal as it was before, no commit.
interrupt_and_check() {
  local head
  head=$(git -C "$repo" rev-parse HEAD)
  press C-c
  wait_for_shell
  shell 'echo "status=$?"'
  wait_row 'status=130'  # 128 + SIGINT
  local pid
  for pid in $program_pid $git_pid; do
    await "process $pid to end" has_ended "$pid"
  done
  expect_stty "after"
  [ "$(git -C "$repo" rev-parse HEAD)" = "$head" ] || fail "a commit was made after the interrupt"
}

# The rest of the answers after 核心, and the commit.
finish_commit() {
  press =模块 Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_for_shell
  shell 'echo "status=$?"'
  wait_row 'status=0'
  expect_stty "after"
  expect_subject "feat(核心模块): s"
}

# Ctrl-C at a question: the program ends by the interrupt, the terminal as it
# was before.
interrupt() {
  start 80 24 TERM=screen LANG=C.UTF-8
  shell "stty -g >'$scratch/before'"
  to_scope
  interrupt_and_check
  expect_plain_paste
}

# Ctrl-Z at a question: suspended with the terminal as it was; fg brings the
# question back with the line redrawn, and the dialogue goes on.
suspend() {
  start 80 24 TERM=screen LANG=C.UTF-8
  shell "stty -g >'$scratch/before'"
  to_scope
  suspend_and_continue expect_plain_paste
  finish_commit
}

# Through git in bash, over and over: git stops at once on Ctrl-Z and bash
# takes the terminal back while the program is still stopping; fg right after
# must find it stopped, or continue it, never leave it stopped. Then Ctrl-C.
jobs_git() {
  interactive="bash --norc --noprofile -i"
  start 80 24 TERM=screen LANG=C.UTF-8
  shell "stty -g >'$scratch/before'"
  local round
  for round in $(seq 20); do
    to_scope
    suspend_and_continue
    suspend_and_continue
    interrupt_and_check
  done
  to_scope
  suspend_and_continue
  finish_commit
}

# All six answers pasted at once, and a command line after them: each answer
# is taken by its question, and the command reaches the shell afterwards.
paste() {
  start 100 30 TERM=screen LANG=C.UTF-8
  run_cmsg
  printf '2\n核心\n粘贴的主题\n正文\n\n#9\necho pasted-after\n' >"$scratch/paste"
  tm load-buffer -b answers "$scratch/paste" || fail "tmux load-buffer"
  tm paste-buffer -b answers -d -t test || fail "tmux paste-buffer"
  wait_status 0
  wait_for 'pasted-after'
  expect_message "$(printf 'fix(核心): 粘贴的主题\n\n正文\n\nCloses fix #9')"
  for row in "${type_prompt}2" "${scope_prompt}核心" "${subject_prompt}粘贴的主题" \
    "${body_prompt}正文" "${closes_prompt}#9"; do
    screen | grep -qxF -- "$row" || fail "no row \"$row\""
  done
}

# Line breaks in the body and the breaking change: Alt-Enter and Ctrl-V
# Ctrl-J. The first line follows the prompt, later ones start at column 0, the
# guidance counts the line the cursor is on as it will be committed, and the
# commit keeps the lines: white space at their ends and blank lines at either
# end dropped; the next run's Up brings them back whole.
lines() {
  cmsg="git cmsg"
  start 80 24 TERM=screen LANG=C.UTF-8
  run_cmsg
  type_and_scope 1 core
  press =s Tab M-Enter =t  # one line: nothing typed by either
  wait_row "${subject_prompt}st"
  press Enter
  wait_for "$body_prompt"
  press '=first line  ' M-Enter =second C-v C-j C-v C-j '=  fourth'
  wait_row "${body_prompt}first line"
  wait_row 'second'
  wait_row '  fourth'
  wait_row '行长度: 8/100'
  press Up Down  # the whole answer goes and comes back
  wait_row '  fourth'
  press Home
  wait_row '行长度: 10/100'
  press End M-Enter M-Enter Enter
  wait_for "$breaking_prompt"
  # The prompt fills the 80 columns: the answer starts on the next row.
  press =gone M-Enter =migrate
  wait_row 'gone'
  wait_row 'migrate'
  wait_row '行长度: 7/100'
  press Enter
  wait_for "$closes_prompt"
  press Enter
  wait_status 0
  local want
  want=$(printf 'feat(core): st\n\nfirst line\nsecond\n\n  fourth\n\nBREAKING CHANGE: gone\nmigrate')
  expect_message "$want"

  # Up recalls an answer of several lines whole, over the whole answer typed.
  run_cmsg
  type_and_scope 1 core
  press =st Enter
  wait_for "$body_prompt"
  press =typed M-Enter =over
  wait_row 'over'
  press Up
  wait_row "${body_prompt}first line"
  wait_row '  fourth'
  [ "$(screen | grep -c 'over$')" -eq 0 ] || fail "the body recalled did not replace the answer"
  press Enter
  wait_for "$breaking_prompt"
  press Up
  wait_row 'migrate'
  press Enter
  wait_for "$closes_prompt"
  press Enter
  wait_status 0
  expect_message "$want"
}

# Pastes the text in the file into the pane as the terminal would, marked as
# a paste when the program asked for that; line feeds are not turned into
# carriage returns.
paste_file() {
  tm load-buffer -b text "$1" || fail "tmux load-buffer"
  tm paste-buffer -p -r -b text -d -t test || fail "tmux paste-buffer"
}

# Whether the shell takes a paste as typed: no program left bracketed paste
# on.
expect_plain_paste() {
  printf 'echo plain-$((6 * 7))\r' >"$scratch/plain"
  paste_file "$scratch/plain"
  wait_row 'plain-42'
}

# A bracketed paste is text, never Enter: at the body its line breaks (CR LF,
# LF, CR) are lines, a tab a space, other control characters dropped; at the
# subject a line break is a space. Nothing of it is left for the shell, and
# bracketed paste is off again once the run is over.
paste_text() {
  cmsg="git cmsg"
  start 100 30 TERM=screen LANG=C.UTF-8
  run_cmsg
  type_and_scope 1 core
  # Keys typed right after a paste come after it, though read with it.
  printf 'one\ntwo\tthree\r\n' >"$scratch/subject"
  tm load-buffer -b text "$scratch/subject" || fail "tmux load-buffer"
  tm paste-buffer -p -r -b text -d -t test \; send-keys -t test -l '!' || fail "tmux paste-buffer"
  wait_row "${subject_prompt}one two three !"
  press Enter
  wait_for "$body_prompt"
  printf 'line one\r\nline\ttwo\nline \033three\rline four\n' >"$scratch/body"
  paste_file "$scratch/body"
  wait_row "${body_prompt}line one"
  wait_row 'line two'
  wait_row 'line three'
  wait_row 'line four'
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  local want
  want=$(printf 'feat(core): one two three !\n\nline one\nline two\nline three\nline four')
  [ "$(message)" = "$want" ] || fail "message: $(message)"
  await "the shell's prompt, nothing typed after it" last_row_is '$'
  expect_plain_paste
}

# TERM=dumb: no editor; the terminal's own line editing, as before, so Left
# puts its escape sequence into the answer.
dumb() {
  start 80 24 TERM=dumb LANG=C.UTF-8
  run_cmsg
  press =1 Enter
  wait_for "$scope_prompt"
  press =ab Left =X Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(ab$(printf '\033')[DX): s"
}

case $case in
  chinese-utf8) chinese LANG=C.UTF-8 ;;
  chinese-c) chinese LANG=C ;;
  chinese-unset) chinese ;;
  wrap | keys | eof | interrupt | suspend | paste | dumb | lines) "$case" ;;
  paste-text) paste_text ;;
  interrupt-git | suspend-git)
    cmsg="git cmsg"
    "${case%-git}"
    ;;
  jobs-git)
    cmsg="git cmsg"
    jobs_git
    ;;
  *) fail "no case $case" ;;
esac
echo "PASS: $case"
