# What the terminal tests share: the command line of a script, a temporary git
# repository with one commit, a tmux server on a socket of its own, and
# helpers that type keys and poll the screen; for the hook scripts, the
# editor git runs and the hook laid out as the install makes it.
#
# Sourced, with the script's arguments (CASE GIT_CMSG, or --list), after
# setting cases (the script's case names) and, when it needs more than the
# usual tools, needs (their names). Sets case, program (the git-cmsg to run),
# launcher (what goes before it on its command line, from
# GIT_CMSG_TERMINAL_LAUNCHER) and cmsg (the two together, as the cases type
# it; "git cmsg" runs it through git instead).
#
# Every wait polls the screen until a state shows, with a deadline. The tmux
# server is the only process this file ends; a script that starts another
# ends it in cleanup_script.

if [ "${1:-}" = --list ]; then
  printf '%s\n' $cases
  exit 0
fi
case=${1:-}
program=${2:-}
launcher=${GIT_CMSG_TERMINAL_LAUNCHER:-}

fail() {
  printf 'FAIL (%s): %s\n' "$case" "$*" >&2
  if [ -S "${sock:-}" ]; then
    printf -- '--- screen:\n%s\n---\n' "$(screen)" >&2
  fi
  exit 1
}

case " $cases " in
  *" $case "*) ;;
  *) fail "no case $case" ;;
esac
for tool in tmux git stty cmp ps bash ${needs:-}; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (tools/deps test installs it)"
done
[ -x "$program" ] || fail "no program at $program"
# The shell in tmux runs in the repository.
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

# Resolved: git compares GIT_CEILING_DIRECTORIES with real paths.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/git-cmsg-$(basename "$0" .sh).XXXXXX") || fail "mktemp -d"
scratch=$(cd "$scratch" && pwd -P)
sock=$scratch/tmux.sock
cleanup_script() { :; }
cleanup() {
  local status=$?
  [ -S "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null
  cleanup_script
  # Every run's message file is removed by the time the case ends.
  if [ "$status" -eq 0 ] && [ -n "$(ls -A "$scratch/tmp" 2>/dev/null)" ]; then
    printf 'FAIL (%s): left in TMPDIR: %s\n' "$case" "$(ls -A "$scratch/tmp")" >&2
    status=1
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# Slow launchers (an emulator, a sanitizer build) get longer.
deadline_seconds=${GIT_CMSG_TERMINAL_DEADLINE:-30}

# A repository with one commit, and a git kept away from the user's
# configuration that finds no repository above the scratch directory.
home=$scratch/home
repo=$scratch/repo
mkdir -p "$home" "$repo" "$scratch/tmp"
export HOME=$home GIT_CONFIG_NOSYSTEM=1 XDG_CONFIG_HOME=$home/.config
export GIT_CEILING_DIRECTORIES=$scratch
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
git init -q "$repo" || fail "git init"
git -C "$repo" config user.name tester
git -C "$repo" config user.email tester@example.org
echo start >"$repo/file"
git -C "$repo" add file && git -C "$repo" commit -qm "chore(test): start" || fail "first commit"

# The program as git runs it, `git cmsg`: git-cmsg first on PATH.
mkdir "$scratch/bin"
if [ -n "$launcher" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$launcher" "$program" >"$scratch/bin/git-cmsg"
  chmod +x "$scratch/bin/git-cmsg"
else
  ln -s "$program" "$scratch/bin/git-cmsg"
fi
PATH=$scratch/bin:$PATH
# How the cases start the program: directly, or through git (git cmsg).
cmsg="$launcher $program"

# The environment of every run of the program, at the terminal or not; a
# script adds to it after sourcing.
run_env=(HOME="$home" PATH="$PATH" GIT_CONFIG_NOSYSTEM=1 XDG_CONFIG_HOME="$home/.config"
  GIT_CEILING_DIRECTORIES="$scratch" TMPDIR="$scratch/tmp")

# ---- tmux ----

# -u: capture-pane writes UTF-8 whatever this script's locale.
tm() {
  tmux -u -S "$sock" "$@"
}

# start [-C DIR] WIDTH HEIGHT [NAME=VALUE...]
# Starts a window of the given size running an interactive shell (sh, or
# the one in $interactive) in the repository (or DIR), with exactly run_env
# and the variables given after the size.
interactive="sh -i"
start() {
  local dir=$repo
  if [ "$1" = -C ]; then
    dir=$2
    shift 2
  fi
  local width=$1 height=$2
  shift 2
  [ -S "$sock" ] && tm kill-server 2>/dev/null
  # A new server on a socket of its own: the old one may not have let go of
  # its socket yet.
  starts=$((${starts:-0} + 1))
  sock=$scratch/tmux.$starts.sock
  tm -f /dev/null new-session -d -s test -x "$width" -y "$height" -c "$dir" \
    env -i "${run_env[@]}" PS1='$ ' ENV= "$@" $interactive ||
    fail "tmux new-session"
  # The shell's first prompt, before anything is typed, so that nothing
  # typed is echoed ahead of it; then the name tmux gives the shell (not that
  # of env, which runs first).
  await "the shell's prompt" screen_has_row_matching '\$'
  shell_command=$(tm display-message -p -t test '#{pane_current_command}')
  shell ':'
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

# Whether the screen has a row matching the extended regular expression.
# The row number of the first row exactly equal to the text, 0 for none.
row_of() {
  screen | awk -v t="$1" '$0 == t { print NR; found = 1; exit } END { if (!found) print 0 }'
}

screen_has_row_matching() {
  screen | grep -qxE -- "$1"
}

# The text without its trailing blanks, as screen shows rows.
rstrip() {
  local text=$1
  while [[ $text == *[[:space:]] ]]; do
    text=${text%[[:space:]]}
  done
  printf '%s' "$text"
}

# Waits until the screen holds the text (a fixed string) at least the given
# number of times (default once).
wait_for() {
  local text times=${2:-1}
  text=$(rstrip "$1")
  await "\"$text\" (x$times)" screen_holds "$text" "$times"
}

# Whether the screen holds the text (a fixed string) on at least the given
# number of rows (default one).
screen_holds() {
  [ "$(screen | grep -cF -- "$1")" -ge "${2:-1}" ]
}

# Waits until the screen has a row exactly equal to the text.
wait_row() {
  local text
  text=$(rstrip "$1")
  await "the row \"$text\"" screen_has_row "$text"
}

screen_has_row() {
  screen | grep -qxF -- "$1"
}

# Types keys: a word beginning with = is typed as text, any other names a key
# (Enter, BSpace, Left, C-w, ...).
press() {
  local key
  for key in "$@"; do
    case $key in
      =*) tm send-keys -t test -l -- "${key#=}" ;;
      *) tm send-keys -t test "$key" ;;
    esac
  done
}

# Answers the type and scope questions (the number of a type, a scope) and
# waits for the subject question.
type_and_scope() {
  press "=$1" Enter
  wait_for "$scope_prompt"
  press "=$2" Enter
  wait_for "$subject_prompt"
}

# Waits until the pane's shell is in the foreground again: the program it ran
# has ended or stopped.
wait_for_shell() {
  await "the shell" shell_in_foreground
}

shell_in_foreground() {
  [ "$(tm display-message -p -t test '#{pane_current_command}')" = "$shell_command" ]
}

# Runs a command line in the pane's shell and waits until it has run: its
# mark stands on a row of its own, or after the prompt when the shell had
# not shown it yet.
marks=0
shell() {
  marks=$((marks + 1))
  press "=$1; echo mark-$marks" Enter
  await "the command \"$1\"" screen_has_row_matching "(\\$ )?mark-$marks"
}

# Stages a change, so that a new commit has something to record: the runs
# make new commits rather than amend, as at a terminal -amend starts every
# question with the previous commit's answer.
stage() {
  echo "$RANDOM" >>"$repo/file"
  git -C "$repo" add file || fail "git add"
}

# Waits for the shell's prompt, with nothing more to write, then clears the
# screen and its history, so that nothing from an earlier run can be taken
# for the next one's.
blank_screen() {
  await "the shell's prompt" last_row_is '$'
  tm send-keys -R -t test \; clear-history -t test
  await "the screen to be cleared" last_row_is ''
}

# Starts the program ($cmsg) with the arguments given on a blank screen; its
# status shows as "status=N" when it ends.
begin_cmsg() {
  blank_screen
  press "=$cmsg $*; echo \"status=\$?\"" Enter
}

# The same with a change staged, up to the type question.
run_cmsg() {
  stage
  begin_cmsg "$@"
  wait_for '[8] chore:'
  wait_for "$type_prompt"
}

# On a fresh 80x30 screen with a change staged (and the variables given for
# the window), the program started and the first type taken: at the scope
# question.
at_scope() {
  start 80 30 TERM=screen LANG=C.UTF-8 "$@"
  stage
  begin_cmsg
  wait_for "$type_prompt"
  press =1 Enter
  wait_for "$scope_prompt"
}

# In a window 30 columns wide: at the scope question, whose prompt fills the
# first row, a long answer typed, so that it wraps, and "XY" put in after
# "klmnopqr" on its first row.
wrapped_scope() {
  run_cmsg
  press =1 Enter
  wait_for "$scope_prompt"
  press =abcdefghij中文字符klmnopqrstuvwxyz0123456789末尾
  wait_row 'abcdefghij中文字符klmnopqrstuv'
  wait_row 'wxyz0123456789末尾'
  press Home
  for _ in $(seq 22); do press Right; done
  press =XY
  wait_row 'abcdefghij中文字符klmnopqrXYst'
  wait_row 'uvwxyz0123456789末尾'
}

# Whether the last row that is not blank is the text ('' for a blank screen).
last_row_is() {
  [ "$(screen | grep -v '^$' | tail -n 1)" = "$1" ]
}

type_prompt='选择或输入一个提交类型(必填): '
scope_prompt='说明本次提交的影响范围(必填): '
subject_prompt='对本次提交进行简短描述(必填): '
body_prompt='对本次提交进行完整描述(选填): '
breaking_prompt='如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): '
closes_prompt='如果本次提交针对某个issue, 列出关闭的issues(选填): '

# The first line of the last commit's message, and the whole of it.
subject() {
  git -C "$repo" log -1 --format=%s
}
message() {
  git -C "$repo" log -1 --format=%B
}

expect_subject() {
  local got
  got=$(subject)
  [ "$got" = "$1" ] || fail "the commit's first line is \"$got\", not \"$1\""
}

expect_message() {
  local got
  got=$(message)
  [ "$got" = "$1" ] || fail "message: $got, not: $1"
}

# After the last question: the program's status on the screen.
wait_status() {
  wait_for "status=$1"
}

# The optional questions left empty, one Enter each as its prompt shows.
finish_optional() {
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
}

# ---- git's prepare-commit-msg hook (hook.sh, managers.sh) ----

# Sets up what the hook cases run git with: an editor for git (editor) that
# records the file as git hands it over in $scratch/seen, and writes a
# message of its own when the file has none (its first line is empty): then
# the commit shows the hook asked nothing and left git to go on. Then the
# layout the install makes under a prefix: the program in bin, and a
# relative link to it, hook, named prepare-commit-msg in hooks. Under a
# launcher bin/git-cmsg is a script that passes on the name it was run by.
setup_hook() {
  editor=$scratch/editor
  cat >"$editor" <<EOS
#!/bin/sh
cp "\$1" "$scratch/seen"
[ -n "\$(head -n 1 "\$1")" ] || echo 'chore(test): from the editor' >"\$1"
EOS
  chmod +x "$editor" || fail "chmod $editor"
  shell_env=(TERM=screen LANG=C.UTF-8 GIT_EDITOR="$editor")

  prefix=$scratch/prefix
  hooks=$prefix/share/git-cmsg/hooks
  hook=$hooks/prepare-commit-msg
  mkdir -p "$prefix/bin" "$hooks"
  if [ -n "$launcher" ]; then
    printf '#!/bin/sh\nexec %s -0 "$0" %s "$@"\n' "$launcher" "$program" >"$prefix/bin/git-cmsg"
    chmod +x "$prefix/bin/git-cmsg"
  else
    ln -s "$program" "$prefix/bin/git-cmsg"
  fi
  ln -s ../../../bin/git-cmsg "$hook"
}

# Runs "git ARGS" on a blank screen; its status shows as "status=N".
run_git() {
  blank_screen
  rm -f "$scratch/seen"
  press "=git $*; echo \"status=\$?\"" Enter
}

# At git commit --amend of "fix(core): old subject" with "the body": each
# question shows the previous answer, and all are kept but the subject,
# made "new subject", up to the breaking question, answered empty.
answer_amend() {
  wait_row "${type_prompt}fix"
  press Enter
  wait_row "${scope_prompt}core"
  press Enter
  wait_row "${subject_prompt}old subject"
  press C-u '=new subject' Enter
  wait_row "${body_prompt}the body"
  press Enter
  wait_for "$breaking_prompt" && press Enter
}

# The questions were asked once on this screen; the argument, if any, names
# the run in the failure.
expect_asked_once() {
  local lists
  lists=$(screen | grep -cF '[8] chore:')
  [ "$lists" -eq 1 ] || fail "${1:+$1: }the type list shows $lists times"
}

expect_not_asked() {
  screen_holds '[8] chore:' 1 && fail "${1:+$1: }questions were asked"
  return 0
}

expect_commits() {
  local got
  got=$(git -C "$repo" rev-list --count HEAD)
  [ "$got" = "$1" ] || fail "$got commits, not $1"
}
