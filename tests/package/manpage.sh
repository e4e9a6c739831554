#!/bin/sh
# Renders the manual page and checks that it formats without a warning and
# quotes what the program really shows: its six prompts, the commit types, the
# options' help texts and the end-of-input message. man renders it under
# LANG=C, with no locale at all, under C.UTF-8 and under zh_CN.UTF-8, every
# warning on. Without a UTF-8 locale man formats for ASCII, which has no
# Chinese: there the page must say so and point to "man -E UTF-8", and that
# must show the Chinese texts.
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
# ascii is the device man takes without a UTF-8 locale.
for device in utf8 ascii; do
  groff -k -man -T"$device" -ww -z "$page" >"$scratch/groff.err" 2>&1
  [ -s "$scratch/groff.err" ] &&
    fail "groff -T$device warns about $page: $(cat "$scratch/groff.err")"
done

# What the program shows, to be found in the page.
cd "$scratch" || fail "cd $scratch"
# Answers for every question; with no PATH, git is not found and the run ends.
printf '1\nscope\nsubject\n\n\n\n' | env -u PATH "$program" >run.out 2>&1
grep -E '\((必填|选填)\): $' run.out | sed 's/ $//' >prompts.txt
[ "$(wc -l <prompts.txt)" -eq 6 ] || fail "expected six prompts from $program: $(cat run.out)"
grep -E '^\[[0-9]\] ' run.out | sed 's/^\[[0-9]\] \([a-z]*\):\t\(.*\)$/\1 — \2/' >types.txt
[ "$(wc -l <types.txt)" -eq 8 ] || fail "expected eight commit types from $program: $(cat run.out)"
"$program" -h 2>&1 | sed -n 's/^.*\t//p' | sed "s/^/$help_label/" >helps.txt
[ "$(wc -l <helps.txt)" -eq 3 ] || fail "expected three help texts from $program -h"
"$program" </dev/null | tail -n 1 >ended.txt
[ -s ended.txt ] || fail "$program showed nothing at the end of input"

# check_quotes TEXT HOW: TEXT, the page as HOW rendered it, quotes them all
# (spaces that justification widened count as one).
check_quotes() {
  tr -s ' ' <"$1" >"$1.squeezed"
  for list in prompts types helps ended; do
    while IFS= read -r quote; do
      grep -qF -- "$quote" "$1.squeezed" || fail "$2: the page lacks \"$quote\""
    done <$list.txt
  done
}

# render NAME LOCALE [MAN_OPTION...]: man renders the page into NAME.txt,
# under LOCALE ("" for none) and nothing else of this environment, at 80
# columns and again at 200, where the longest prompt stays on one line; any
# warning fails.
render() {
  out=$1
  locale=$2
  shift 2
  for width in 80 200; do
    env -i PATH="$PATH" HOME="$HOME" MANWIDTH=$width MAN_DISABLE_SECCOMP=1 \
      ${locale:+LANG=$locale} ${locpath:+LOCPATH=$locpath} \
      man --warnings=w "$@" -l "$page" >"$out.txt" 2>"$out.err" ||
      fail "$out: man $* -l $page: $(cat "$out.err")"
    [ -s "$out.err" ] && fail "$out: man --warnings=w $* -l $page warns: $(cat "$out.err")"
  done
  [ -s "$out.txt" ] || fail "$out: man $* -l $page wrote nothing"
}

locpath=
for locale in C ""; do
  name=${locale:-no-locale}
  # ASCII: no Chinese character can appear, and the page says where to look.
  render "$name" "$locale"
  LC_ALL=C grep -q "$(printf '[^\t -~]')" "$name.txt" && fail "$name: the page is not ASCII: $(cat "$name.txt")"
  grep -qF 'man -E UTF-8' "$name.txt" ||
    fail "$name: the page does not say how to see its Chinese texts: $(cat "$name.txt")"
  render "$name.utf8" "$locale" -E UTF-8
  check_quotes "$name.utf8.txt" "$name, man -E UTF-8"
done
render C.UTF-8 C.UTF-8
check_quotes C.UTF-8.txt C.UTF-8
make_zh_locale
locpath=$scratch/locales
render zh_CN.UTF-8 zh_CN.UTF-8
check_quotes zh_CN.UTF-8.txt zh_CN.UTF-8
# Under a UTF-8 locale the note for ASCII readers stays out.
grep -qF 'man -E UTF-8' C.UTF-8.txt && fail "C.UTF-8: the page shows the note for ASCII"

# The footer names the project's version.
tail -n 1 C.UTF-8.txt | grep -qF "git-cmsg $version" ||
  fail "the page's footer lacks \"git-cmsg $version\": $(tail -n 1 C.UTF-8.txt)"
exit 0
