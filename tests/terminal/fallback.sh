#!/bin/bash
# What the program does at a real terminal when what the editor needs is not
# there: libedit or utf8proc missing or unloadable (each replaced on the
# library path by a stub that holds none of its calls, or by a file that is no
# library), and a terminal whose description lacks the moves the drawing makes
# (a copy of screen's, compiled with tic, without up, nd, cd and cl). tmux
# runs a shell, the shell runs the built git-cmsg; the commit is read back
# with git log.
#
# Usage: fallback.sh CASE GIT_CMSG
#        fallback.sh --list      (the cases, one a line)
# GIT_CMSG_STUB_LIBRARIES names the directory of the stubs, one directory per
# library (edit/, utf8proc/) holding a file named as its soname; the build
# makes them (tests/CMakeLists.txt). GIT_CMSG_TERMINAL_LAUNCHER, when set, is
# put before the program on its command line.
set -u
cases="no-libedit no-utf8proc bare-terminfo"
needs="tic infocmp"
. "$(dirname "$0")/lib.sh"

# Sets libraries to the directory to put first on the library path for a
# library (edit, utf8proc) to be had in one of two ways: the stub that loads
# but lacks the calls, or a file by the same name that cannot be loaded.
without() {
  local name=$1 how=$2 stubs=${GIT_CMSG_STUB_LIBRARIES:-}
  [ -n "$stubs" ] && [ -d "$stubs/$name" ] ||
    fail "no stub for $name in GIT_CMSG_STUB_LIBRARIES (\"$stubs\")"
  local soname
  soname=$(ls "$stubs/$name")
  [ -n "$soname" ] || fail "the stub directory $stubs/$name is empty"
  case $how in
    stub) libraries=$stubs/$name ;;
    unloadable)
      libraries=$scratch/unloadable-$name
      mkdir -p "$libraries"
      echo "not a library" >"$libraries/$soname" ;;
  esac
}

# ---- cases ----

# Without libedit the answers are read as lines, with the terminal's own line
# editing: Backspace and Ctrl-U are the terminal's, arrows are typed into the
# answer, and nothing is drawn under it.
no_libedit() {
  local how plain=$cmsg
  for how in stub unloadable; do
    without edit "$how"
    cmsg="env LD_LIBRARY_PATH=$libraries $plain"
    start 80 24 TERM=screen LANG=C.UTF-8
    run_cmsg
    press =1 Enter
    wait_for "$scope_prompt"
    press =gone C-u =核心x BSpace =模块
    wait_row "${scope_prompt}核心模块"
    press Enter
    wait_for "$subject_prompt"
    press =s Left =X
    # The terminal echoes the arrow's bytes as they are; no guidance row.
    wait_row "${subject_prompt}s^[[DX"
    screen_holds '长度' && fail "($how) a guidance row shows without libedit"
    press Enter
    finish_optional
    wait_status 0
    expect_subject "feat(核心模块): s$(printf '\033')[DX"
  done
  cmsg=$plain
}

# Without utf8proc the editor still edits: a character ends where a code
# point of some width begins, so a combining mark goes with the character
# before it; and an option error escapes every character beyond ASCII,
# rather than maybe show one that cannot be shown.
no_utf8proc() {
  local how plain=$cmsg mark=$'\u0301' got
  for how in stub unloadable; do
    without utf8proc "$how"
    cmsg="env LD_LIBRARY_PATH=$libraries $plain"
    start 80 24 TERM=screen LANG=C.UTF-8
    run_cmsg
    press =1 Enter
    wait_for "$scope_prompt"
    press "=核心e$mark"
    wait_row "${scope_prompt}核心e$mark"
    # Backspace erases the e with its mark; Left moves over both.
    press BSpace "=abe${mark}c" Left Left =X
    wait_row "${scope_prompt}核心abXe${mark}c"
    press Enter
    wait_for "$subject_prompt"
    press =s Enter
    finish_optional
    wait_status 0
    expect_subject "feat(核心abXe${mark}c): s"

    got=$(env LD_LIBRARY_PATH="$libraries" $plain -S=中文 2>&1 </dev/null | head -n 1)
    [ "$got" = 'invalid boolean value "\u4e2d\u6587" for -S: parse error' ] ||
      fail "($how) the option error without utf8proc: $got"
  done
  cmsg=$plain
}

# A terminal whose description has none of the moves the drawing makes: the
# drawing makes them with the ANSI sequences, which tmux takes. The answer
# wraps and is edited across the wrap (up and right), drawn over (clear
# down) and the screen cleared (clear).
bare_terminfo() {
  local terminfo=$scratch/terminfo source=$scratch/screen-bare.src
  infocmp -1 -x screen >"$source" || fail "infocmp screen"
  # The copy is named screen-bare; up, nd, cd and cl are cuu1, cuf1, ed and
  # clear in terminfo's names.
  sed -i -e '/^[[:space:]]*\(cuu1\|cuf1\|ed\|clear\)=/d' \
    -e 's/^screen|/screen-bare|/' "$source"
  tic -x -o "$terminfo" "$source" || fail "tic"
  for cap in cuu1 cuf1 ed clear; do
    TERMINFO=$terminfo infocmp -1 screen-bare | grep -q "^[[:space:]]*$cap=" &&
      fail "the copy still has $cap"
  done
  start 30 24 TERM=screen-bare TERMINFO="$terminfo" LANG=C.UTF-8
  wrapped_scope
  press C-l
  await "the answer at the screen's top" first_row_is "$(rstrip "$scope_prompt")"
  wait_row 'abcdefghij中文字符klmnopqrXYst'
  press Enter
  wait_for "$subject_prompt"
  # Wider, so that the longer prompts fit a row each.
  tm resize-window -t test -x 80 -y 24
  press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(abcdefghij中文字符klmnopqrXYstuvwxyz0123456789末尾): s"
}

first_row_is() {
  [ "$(screen | head -n 1)" = "$1" ]
}

case $case in
  no-libedit) no_libedit ;;
  no-utf8proc) no_utf8proc ;;
  bare-terminfo) bare_terminfo ;;
esac
