#!/bin/sh
# Renders the manual page and checks that it formats without a warning and
# quotes what the program really shows: its six prompts, the commit types, the
# options' help texts and the end-of-input message.
# Usage: manpage.sh PAGE GIT_CMSG VERSION HELP_LABEL
#   HELP_LABEL is what stands before each help text in the page.
set -u
page=$1
program=$2
version=$3
help_label=$4
. "$(dirname "$0")/lib.sh"
need groff man

# -k: the page is UTF-8 (it says so in its first line); -ww: every warning.
groff -k -man -Tutf8 -ww -z "$page" >"$scratch/groff.err" 2>&1
[ -s "$scratch/groff.err" ] && fail "groff warns about $page: $(cat "$scratch/groff.err")"
MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings -l "$page" >/dev/null 2>"$scratch/man.err" ||
  fail "man -l $page: $(cat "$scratch/man.err")"
[ -s "$scratch/man.err" ] && fail "man --warnings -l $page: $(cat "$scratch/man.err")"

# Plain text, wide enough for the longest prompt to stay on one line.
groff -k -man -Tutf8 -rLL=200n -P-cbou "$page" >"$scratch/page.txt" 2>&1 || fail "groff $page"

# The footer names the project's version.
tail -n 1 "$scratch/page.txt" | grep -qF "git-cmsg $version" ||
  fail "the page's footer lacks \"git-cmsg $version\": $(tail -n 1 "$scratch/page.txt")"

# Answers for every question; with no PATH, git is not found and the run ends.
cd "$scratch" || fail "cd $scratch"
printf '1\nscope\nsubject\n\n\n\n' | env -u PATH "$program" >run.out 2>&1
grep -E '\((必填|选填)\): $' run.out | sed 's/ $//' >prompts.txt
[ "$(wc -l <prompts.txt)" -eq 6 ] || fail "expected six prompts from $program: $(cat run.out)"
while IFS= read -r prompt; do
  grep -qF -- "$prompt" page.txt || fail "the page lacks the prompt \"$prompt\""
done <prompts.txt

grep -E '^\[[0-9]\] ' run.out | sed 's/^\[[0-9]\] \([a-z]*\):\t\(.*\)$/\1 — \2/' >types.txt
[ "$(wc -l <types.txt)" -eq 8 ] || fail "expected eight commit types from $program: $(cat run.out)"
while IFS= read -r type; do
  grep -qF -- "$type" page.txt || fail "the page lacks the commit type line \"$type\""
done <types.txt

"$program" -h 2>&1 | sed -n 's/^.*\t//p' >helps.txt
[ "$(wc -l <helps.txt)" -eq 3 ] || fail "expected three help texts from $program -h"
while IFS= read -r help; do
  grep -qF -- "$help_label$help" page.txt || fail "the page lacks the help text \"$help\""
done <helps.txt

ended=$("$program" </dev/null | tail -n 1)
[ -n "$ended" ] || fail "$program showed nothing at the end of input"
grep -qF -- "$ended" page.txt || fail "the page lacks the end-of-input message \"$ended\""
exit 0
