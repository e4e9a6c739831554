#!/bin/sh
# Completes command lines with the real zsh or fish and the completion files
# installed under a scratch prefix, found where that shell looks under a
# prefix: zsh in share/zsh/site-functions (put first in fpath), fish in
# share/fish/vendor_*.d (with share in XDG_DATA_DIRS).
# Usage: shells.sh BUILD_DIR zsh|fish
set -u
build=$1
shell=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
need cmake git "$shell"

prefix=$scratch/prefix
install_to "$build" "$prefix"
PATH=$prefix/bin:$PATH
XDG_DATA_DIRS=$prefix/share:/usr/local/share:/usr/share
export PATH XDG_DATA_DIRS
cd "$scratch" || fail "cd $scratch"

# Prints our options among the candidates offered at the end of the line $1,
# sorted, each followed by a space. What git's own completion adds (-h, --help
# and the like) is left out.
offers() {
  case $shell in
    zsh) timeout 60 zsh -f "$here/zsh-list.zsh" "$prefix" "$1" ;;
    fish) timeout 60 fish -c 'complete -C $argv[1]' "$1" | cut -f 1 ;;
  esac >candidates 2>errors || fail "$shell completing \"$1\": $(cat errors)"
  grep -Ex -- '--?(amend|S|author)' candidates | LC_ALL=C sort | tr '\n' ' '
}

# zsh offers both spellings of each option; fish the two-hyphen ones once
# "--" is typed. Nothing is offered after the options end.
case $shell in
  zsh) cases='git cmsg - => --S --amend --author -S -amend -author 
git-cmsg - => --S --amend --author -S -amend -author 
git cmsg -a => -amend -author 
git -C . cmsg -S - => --amend --author -amend -author 
git cmsg -- - => 
git cmsg word - => 
git-cmsg word - => ' ;;
  fish) cases='git cmsg - => -S -amend -author 
git-cmsg - => -S -amend -author 
git cmsg -S -a => -amend -author 
git-cmsg --a => --amend --author 
git -C . cmsg --au => --author 
git cmsg -- - => 
git-cmsg word - => ' ;;
  *) fail "no cases for the shell $shell" ;;
esac
printf '%s\n' "$cases" | while IFS= read -r case; do
  line=${case%% => *}
  want=${case#* => }
  got=$(offers "$line")
  [ "$got" = "$want" ] || fail "$shell completing \"$line\" offers \"$got\", not \"$want\""
done || exit 1
