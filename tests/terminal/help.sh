#!/bin/bash
# What the repository tells the questions at a terminal, typed at in tmux
# with the program run as "git cmsg" (git as its parent, as users run it): the
# length guidance under the answer, scopes from history on Tab, the issue from
# the branch's name, -amend starting from the previous message, and Up
# recalling the answers of a message a hook refused or one written in git's
# editor.
#
# Usage: help.sh CASE GIT_CMSG
#        help.sh --list      (the cases, one a line)
set -u
cases="guidance apart scopes issue amend unedited unedited_hook retry edited"
. "$(dirname "$0")/lib.sh"
cmsg="git cmsg"

# Runs "git cmsg" with the arguments given on a blank screen and waits for
# the type question.
ask() {
  begin_cmsg "$@"
  wait_for "$type_prompt"
}

# The header's length at the scope and subject questions, the line's at the
# others, counted as the usual linter does (UTF-16 code units), updated at
# every key and gone once the answer is taken.
guidance() {
  at_scope
  wait_row '标题长度: 8/100'  # "feat(): "
  press =core
  wait_row "${scope_prompt}core"
  wait_row '标题长度: 12/100'
  press Enter
  wait_for "$subject_prompt"
  press =x
  wait_row '标题长度: 13/100'
  press BSpace "=$(printf 'a%.0s' $(seq 89))"
  wait_row '标题长度: 101/100 超出上限'
  press BSpace
  wait_row '标题长度: 100/100'
  press Enter
  wait_for "$body_prompt"
  press =正文
  wait_row '行长度: 2/100'
  press Enter
  wait_for "$breaking_prompt"
  press =😀  # two code units
  wait_row '行长度: 19/100'  # "BREAKING CHANGE: " and two
  press Enter
  wait_for "$closes_prompt"
  press '=#7'
  wait_row '行长度: 13/100'  # "Closes fix #7"
  press Enter
  wait_status 0
  screen | grep -qE '^(标题长度|行长度): ' && fail "guidance left on the screen"
  expect_message "feat(core): $(printf 'a%.0s' $(seq 88))

正文

BREAKING CHANGE: 😀

Closes fix #7"

  # Chinese in the header: one unit a character.
  stage
  ask
  press =2 Enter
  wait_for "$scope_prompt"
  press =核心模块
  wait_row '标题长度: 11/100'  # "fix(核心模块): "
  press Enter
  wait_for "$subject_prompt"
  press =修复空输入
  wait_row '标题长度: 16/100'
  press Enter
  finish_optional
  wait_status 0
  expect_message "fix(核心模块): 修复空输入"
}

# The guidance row is a line of its own, not wrapped into the answer's: what
# tmux's joined capture and a line's selection read apart. Inside tmux (its
# variable set, as in its panes) from the first drawing; elsewhere once a
# resize has shown that the terminal keeps the cursor on its character.
joined() {
  tm capture-pane -p -J -t test | sed 's/[[:space:]]*$//'
}
joined_has_line() {
  joined | grep -qxF -- "$1"
}
apart() {
  local named
  for named in yes no; do
    if [ "$named" = yes ]; then
      at_scope TMUX="$scratch/tmux.sock,$$,0"  # as tmux sets it: socket, server, session
    else
      at_scope
    fi
    press =core Enter
    wait_for "$subject_prompt"
    press =前后
    wait_row '标题长度: 14/100'
    if [ "$named" = yes ]; then
      await "the guidance apart" joined_has_line '标题长度: 14/100'
      joined_has_line "${subject_prompt}前后" || fail "the answer's line holds more than the answer"
    fi
    tm resize-window -t test -x 30 -y 30
    wait_row '标题长度: 14/100'
    tm resize-window -t test -x 80 -y 30
    press =x
    wait_row '标题长度: 15/100'
    await "the guidance apart after a resize ($named)" joined_has_line '标题长度: 15/100'
    joined_has_line "${subject_prompt}前后x" || fail "the answer's line holds more than the answer"
    press Enter
    finish_optional
    wait_status 0
    expect_message "feat(core): 前后x"
  done
}

# Tab at the scope question completes from the scopes of recent commits, the
# most used first; a second Tab lists them. With no such history Tab does
# nothing.
scopes() {
  local header
  for header in "chore(other): a" "feat(core): a" "fix(cli): b" "docs(core): c" \
    "feat(ci): d" "test(core): e" "Merge branch 'x'" "fix(cli): f"; do
    git -C "$repo" commit -q --allow-empty -m "$header" || fail "commit $header"
  done
  at_scope
  press Tab Tab
  # "test" comes from the first commit, "chore(test): start".
  wait_row 'core  cli  ci  other  test'
  press =c Tab Tab
  wait_row "${scope_prompt}c"
  wait_row 'core  cli  ci'
  press =l Tab
  wait_row "${scope_prompt}cli"
  screen | grep -q 'core  cli' && fail "the list stayed after the completion"
  press BSpace BSpace =o Tab
  wait_row "${scope_prompt}core"
  press Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(core): s"

  # A repository whose headers have no scope.
  rm -rf "$repo/.git"
  git init -q "$repo" && git -C "$repo" config user.name tester &&
    git -C "$repo" config user.email tester@example.org && git -C "$repo" add file &&
    git -C "$repo" commit -qm "first" || fail "a new repository"
  stage
  ask
  press =1 Enter
  wait_for "$scope_prompt"
  press =x Tab Tab =y
  wait_row "${scope_prompt}xy"
  press Enter
  wait_for "$subject_prompt"
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(xy): s"
}

# Tab at the closes question offers the issue the branch is named after.
issue() {
  git -C "$repo" checkout -q -b feature/123-login || fail "git checkout"
  start 80 30 TERM=screen LANG=C.UTF-8
  stage
  ask
  type_and_scope 1 x
  press =s Enter
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt"
  press Tab
  wait_row "${closes_prompt}#123"
  press Enter
  wait_status 0
  expect_message "feat(x): s

Closes fix #123"

  # A tracker's key is offered as the branch writes it, never its number.
  git -C "$repo" checkout -q -b fix/Proj-42 || fail "git checkout"
  stage
  ask
  type_and_scope 2 x
  press =s Enter
  wait_for "$body_prompt" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt"
  press Tab
  wait_row "${closes_prompt}Proj-42"
  press Enter
  wait_status 0
  expect_message "fix(x): s

Closes fix Proj-42"
}

# -amend: every question starts with the previous commit's answer, editable;
# Enter through all of them gives the same message again.
amend() {
  local layout
  layout="fix(parser): reject empty input

Check the length first.

BREAKING CHANGE: empty input is an error

Closes fix #7"
  git -C "$repo" commit -q --allow-empty -m "$layout" || fail "commit"
  start 140 30 TERM=screen LANG=C.UTF-8
  stage
  ask -amend
  wait_row "${type_prompt}fix"
  press Enter
  wait_row "${scope_prompt}parser"
  press Enter
  wait_row "${subject_prompt}reject empty input"
  press Enter
  wait_row "${body_prompt}Check the length first."
  press Enter
  wait_row "${breaking_prompt}empty input is an error"
  press Enter
  wait_row "${closes_prompt}#7"
  press Enter
  wait_status 0
  expect_message "$layout"

  # Edited: Ctrl-U clears a field, the rest is kept.
  ask -amend
  wait_row "${type_prompt}fix"
  press Enter
  wait_row "${scope_prompt}parser"
  press BSpace BSpace BSpace BSpace BSpace BSpace =lexer Enter
  wait_row "${subject_prompt}reject empty input"
  press Enter
  wait_for "$body_prompt"
  press C-u Enter
  wait_for "$breaking_prompt"
  press C-u Enter
  wait_row "${closes_prompt}#7"
  press Enter
  wait_status 0
  expect_message "fix(lexer): reject empty input

Closes fix #7"

  # The forms people and git write: every part is pre-filled, or kept after
  # the footers, and Enter through every question keeps it all.
  local signed='Signed-off-by: tester <tester@example.org>'
  amend_through "fix(io): reject empty input

Check the length first." "fix(io): reject empty input

Check the length first.

$signed" -s
  amend_through "feat(api): add v2

BREAKING CHANGE: v1 is gone

Closes fix #7

Change-Id: I0123abcd" "feat(api): add v2

BREAKING CHANGE: v1 is gone

Closes fix #7

Change-Id: I0123abcd"
  amend_through "feat(api)!: drop v1" "feat(api)!: drop v1"
  amend_through "feat(api)!: drop v1

BREAKING-CHANGE: v1 is gone" "feat(api)!: drop v1

BREAKING-CHANGE: v1 is gone"
  amend_through "docs(readme): explain

First paragraph.

Second paragraph." "docs(readme): explain

First paragraph.

Second paragraph."
  amend_through "fix(io): a

Fixes #5" "fix(io): a

Fixes #5"
  amend_through "fix(io): a

Fixes #5, #6
$signed" "fix(io): a

Fixes #5, #6
$signed"

  # What the questions cannot take is named before the first: a type not in
  # the list is chosen again, the rest is kept.
  git -C "$repo" commit -q --amend --allow-empty -m "wip(ui): later" || fail "commit"
  ask -amend
  wait_row '提示: 上次提交的类型 "wip" 不在类型列表中, 请另选一个'
  wait_row "$type_prompt"
  [ "$(screen | grep -n '^提示: ' | cut -d: -f1)" -lt "$(screen | grep -nF '[1] feat:' | cut -d: -f1)" ] ||
    fail "the note is not before the type list"
  press =1 Enter
  wait_row "${scope_prompt}ui"
  press Enter
  wait_row "${subject_prompt}later"
  press Enter
  finish_optional
  wait_status 0
  expect_message "feat(ui): later"

  # A header of another form is the subject; the body is kept.
  git -C "$repo" commit -q --amend --allow-empty -m "Update things

More lines
here" || fail "commit"
  ask -amend
  press =3 Enter
  wait_row "$scope_prompt"
  press =docs Enter
  wait_row "${subject_prompt}Update things"
  press Enter
  wait_row "${body_prompt}More lines"
  press Enter
  wait_row "$breaking_prompt"
  press Enter
  wait_row "$closes_prompt"
  press Enter
  wait_status 0
  expect_message "docs(docs): Update things

More lines
here"
}

# The last commit's message as git stores it, byte for byte.
stored_message() {
  git -C "$repo" cat-file commit HEAD | sed '1,/^$/d'
}

# The message stored now is the same bytes as $scratch/before.
expect_stored_as_before() {
  stored_message >"$scratch/after"
  cmp -s "$scratch/before" "$scratch/after" ||
    fail "amended: $(od -c "$scratch/after"), not: $(od -c "$scratch/before")"
}

# -amend of a message in the forms projects write, Enter at every question
# (the type and scope asked where the header names none): the message git
# stores is the same bytes. Tabs are shown as spaces, a control character as
# its picture (git itself stores a byte that is not UTF-8 as Latin-1's
# character, so the unit tests show that one); the first body line keeps
# its indentation; trailers with a colon stay trailers where they were.
unedited() {
  start 140 40 TERM=screen LANG=C.UTF-8
  printf 'fix(io): keep\tevery byte\n\n    indented first line\n\tq = peek(q);\tcaf\351 \033[1m\n\nname\told\tnew\n\n# Conflicts:\n#\tsrc/io.c\n\nFixes #5\nCloses: #894995\nFixes: example/tool#73109\nSigned-off-by: A <a@example.org>\n' \
    >"$scratch/amended"
  git -C "$repo" commit -q --allow-empty -F "$scratch/amended" || fail "commit"
  stored_message >"$scratch/before"
  git -C "$repo" interpret-trailers --parse --no-divider <"$scratch/before" >"$scratch/trailers"
  [ "$(wc -l <"$scratch/trailers")" -eq 3 ] || fail "the message has not 3 trailers"
  stage
  ask -amend
  wait_row "${type_prompt}fix" && press Enter
  wait_row "${scope_prompt}io" && press Enter
  wait_row "${subject_prompt}keep    every byte" && press Enter
  wait_row "${body_prompt}    indented first line"
  wait_row '        q = peek(q);    café ␛[1m'
  wait_row '#       src/io.c'
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_row "${closes_prompt}#5" && press Enter
  wait_status 0
  expect_stored_as_before

  # A word before the colon that is not a type is the scope; the type is
  # asked.
  printf 'bpf: fix a few typos\n\n\tin the\tverifier\n\nSigned-off-by: A <a@example.org>\n' \
    >"$scratch/amended"
  git -C "$repo" commit -q --amend --allow-empty -F "$scratch/amended" || fail "commit"
  stage
  ask -amend
  press =2 Enter
  wait_row "${scope_prompt}bpf" && press Enter
  wait_row "${subject_prompt}fix a few typos" && press Enter
  finish_optional
  wait_status 0
  stored_message >"$scratch/after"
  printf 'fix(bpf): fix a few typos\n\n\tin the\tverifier\n\nSigned-off-by: A <a@example.org>\n' \
    >"$scratch/want"
  cmp -s "$scratch/want" "$scratch/after" || fail "amended: $(cat "$scratch/after")"
}

# The same through "git commit --amend", the program as git's
# prepare-commit-msg hook (a link named after the hook; a script passing the
# name on under a launcher): git's own cleanup after its editor leaves these
# bytes as they are.
unedited_hook() {
  if [ -n "$launcher" ]; then
    printf '#!/bin/sh\nexec %s -0 "$0" %s "$@"\n' "$launcher" "$program" \
      >"$repo/.git/hooks/prepare-commit-msg"
    chmod +x "$repo/.git/hooks/prepare-commit-msg"
  else
    ln -s "$program" "$repo/.git/hooks/prepare-commit-msg" || fail "ln -s"
  fi
  start 140 40 TERM=screen LANG=C.UTF-8 GIT_EDITOR=true
  printf 'fix(io): keep\tevery byte\n\n    indented first line\n\tq = peek(q);\t\033[1m\n\nname\told\tnew\n\nFixes #5\nCloses: #894995\nFixes: example/tool#73109\nSigned-off-by: A <a@example.org>\n' \
    >"$scratch/amended"
  git -C "$repo" commit -q --allow-empty -F "$scratch/amended" || fail "commit"
  stored_message >"$scratch/before"
  stage
  blank_screen
  press "=git commit --amend; echo \"status=\$?\"" Enter
  wait_row "${type_prompt}fix" && press Enter
  wait_row "${scope_prompt}io" && press Enter
  wait_row "${subject_prompt}keep    every byte" && press Enter
  wait_row "${body_prompt}    indented first line" && press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_row "${closes_prompt}#5" && press Enter
  wait_status 0
  expect_stored_as_before
}

# Amends the last commit to the message given, with the git commit options
# after it; then "git cmsg -amend" with Enter at every question gives the
# message expected.
amend_through() {
  local message=$1 expected=$2 prompt
  shift 2
  git -C "$repo" commit -q --amend --allow-empty "$@" -m "$message" || fail "commit"
  ask -amend
  for prompt in "$type_prompt" "$scope_prompt" "$subject_prompt" "$body_prompt" \
    "$breaking_prompt" "$closes_prompt"; do
    wait_for "$prompt"
    press Enter
  done
  wait_status 0
  expect_message "$expected"
}

# A commit-msg hook that refuses the next message once, keeping a copy of it.
refuse_next() {
  cat >"$repo/.git/hooks/commit-msg" <<'HOOK'
#!/bin/sh
dir=$(dirname "$0")
[ -e "$dir/refused" ] && exit 0
cp "$1" "$dir/refused"
echo "commit-msg: refused once" >&2
exit 1
HOOK
  chmod +x "$repo/.git/hooks/commit-msg"
  rm -f "$repo/.git/hooks/refused"
}

# The answers given (the type's number, then the five texts, empty for none)
# are refused once; the retry is Up and Enter at every question and commits
# the refused message exactly. Up offers a question nothing but its own
# answer: an empty one in the refused message offers nothing.
retry_with() {
  local answer prompt prompts
  prompts=("$type_prompt" "$scope_prompt" "$subject_prompt" "$body_prompt" "$breaking_prompt"
    "$closes_prompt")
  refuse_next
  stage
  ask
  for answer in "$@"; do
    prompt=${prompts[0]}
    prompts=("${prompts[@]:1}")
    wait_for "$prompt"
    if [ -n "$answer" ]; then
      press "=$answer"
    fi
    press Enter
  done
  wait_for 'commit-msg: refused once'
  wait_status 1
  ask
  for prompt in "$type_prompt" "$scope_prompt" "$subject_prompt" "$body_prompt" \
    "$breaking_prompt" "$closes_prompt"; do
    wait_for "$prompt"
    press Up Enter
  done
  wait_status 0
  stored_message >"$scratch/committed"
  cmp -s "$repo/.git/hooks/refused" "$scratch/committed" ||
    fail "committed: $(cat "$scratch/committed"), not the refused: $(cat "$repo/.git/hooks/refused")"
}

# A commit-msg hook refuses the first message: Up at each question recalls
# its answer, so the retry is Enter and Up; Up at the question asked again
# offers this run's earlier answers to it.
retry() {
  start 100 30 TERM=screen LANG=C.UTF-8
  # The breaking change left empty: Up there offers nothing, not the body.
  retry_with 6 核心 更快 正文 '' '#9'
  expect_message "perf(核心): 更快

正文

Closes fix #9"
  # Body, breaking change and closes all empty.
  retry_with 2 io 'reject empty input' '' '' ''
  expect_message "fix(io): reject empty input"
  # Every field set.
  retry_with 1 ui 'dark mode' 'themes follow the system' 'the old theme is gone' '#3, #4'
  expect_message "feat(ui): dark mode

themes follow the system

BREAKING CHANGE: the old theme is gone

Closes fix #3, #4"

  # Asked again: the subject left empty offers the last message's subject,
  # then, at the type question asked again, the answer refused there.
  stage
  ask
  press =x Enter
  wait_for "$type_prompt" 2
  press Up
  wait_row "${type_prompt}feat"
  press Up
  wait_row "${type_prompt}x"
  press C-u =3 Enter
  wait_for "$scope_prompt"
  press Up Enter
  wait_for "$subject_prompt"
  press Up Enter
  finish_optional
  wait_status 0
  expect_message "docs(ui): dark mode"
}

# The last message written in git's editor (git commit -v: git's comments,
# the scissors line and the diff under it): Up reads it as git did.
edited() {
  printf '%s\n' '#!/bin/sh' \
    'printf "fix(io): from the editor\n\nthe body\n#5 is a comment\n\nCloses #5\n" >"$1.new"' \
    'cat "$1" >>"$1.new" && mv "$1.new" "$1"' >"$scratch/editor"
  chmod +x "$scratch/editor"
  stage
  (cd "$repo" && GIT_EDITOR=$scratch/editor git commit -q -v) || fail "git commit -v"
  grep -q '^# ------------------------ >8 ------------------------$' "$repo/.git/COMMIT_EDITMSG" ||
    fail "no scissors line in COMMIT_EDITMSG"
  start 100 30 TERM=screen LANG=C.UTF-8
  stage
  ask
  press Up
  wait_row "${type_prompt}fix"
  press Enter
  wait_for "$scope_prompt"
  press Up
  wait_row "${scope_prompt}io"
  press Enter
  wait_for "$subject_prompt"
  press Up
  wait_row "${subject_prompt}from the editor"
  press Enter
  wait_for "$body_prompt"
  press Up Enter
  wait_for "$breaking_prompt"
  press Up Enter
  wait_for "$closes_prompt"
  press Up Enter
  wait_status 0
  expect_message "fix(io): from the editor

the body

Closes fix #5"
}

"$case"
echo "PASS: $case"
