#!/bin/bash
# Completes command lines with the installed completion file: through git's own
# bash completion for "git cmsg", by itself for "git-cmsg", and, where
# bash-completion is installed, as its loader finds the file on demand.
# Usage: completion.sh BUILD_DIR
set -u
build=$1
. "$(dirname "$0")/lib.sh"
need cmake

git_completion=
for candidate in \
  "$(pkg-config --variable=completionsdir bash-completion 2>/dev/null)/git" \
  /usr/share/bash-completion/completions/git \
  /etc/bash_completion.d/git; do
  if [ -f "$candidate" ]; then
    git_completion=$candidate
    break
  fi
done
[ -n "$git_completion" ] || skip "git's bash completion script is not installed"

prefix=$scratch/prefix
install_to "$build" "$prefix"
file=$prefix/share/bash-completion/completions/git-cmsg
[ -f "$file" ] || fail "the completion file is not installed as $file"

# Sets got to the candidates that completing the end of the line $1 offers,
# sorted, each followed by "|". The line is split into COMP_WORDS as bash
# splits it, "=" being a word of its own. Runs in this shell, so that what the
# completion loads on demand stays loaded.
offers() {
  local line=$1 function
  read -r -a COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  function=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  if [[ -z $function ]]; then
    got="no completion for ${COMP_WORDS[0]}"
    return
  fi
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=
  if ((${#COMPREPLY[@]})); then
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' '|')
  fi
}

# Checks each "line => candidates" case given on standard input.
check() {
  local case line want
  while IFS= read -r case; do
    line=${case%% => *}
    want=${case#* => }
    offers "$line"
    [[ $got == "$want" ]] || fail "[$1] completing \"$line\" offers \"$got\", not \"$want\""
  done
}

# git's completion ends each option with a space (it completes with nospace);
# "git-cmsg" gets bash's own space. Nothing is offered after the options end.
git_cases='git cmsg -a => -amend |-author |
git cmsg  => -S |-amend |-author |
git cmsg --a => --amend |--author |
git -C . cmsg -S - => -S |-amend |-author |
git cmsg -S=false -a => -amend |-author |
git cmsg -- - => 
git cmsg word - => '
direct_cases='git-cmsg - => -S|-amend|-author|
git-cmsg -a => -amend|-author|
git-cmsg -amend=0 --au => --author|
git-cmsg -- - => 
git-cmsg word - => '

# git's and bash-completion's scripts expect unset variables to be empty.
set +u
(
  . "$git_completion"
  . "$file"
  check sourced <<<"$git_cases"
  check sourced <<<"$direct_cases"
) || exit 1

loader=/usr/share/bash-completion/bash_completion
if [[ ! -f $loader ]]; then
  echo "bash-completion is not installed: the loader was not tried"
  exit 0
fi
(
  # The loader looks in XDG_DATA_DIRS: the prefix first, then git's script.
  export XDG_DATA_DIRS=$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
  export BASH_COMPLETION_USER_DIR=$scratch/none
  . "$loader"
  complete -p git >/dev/null 2>&1 || _completion_loader git
  check loader <<<"git cmsg -a => -amend |-author |"
  shopt -s extdebug
  where=$(declare -F _git_cmsg)
  [[ $where == *" $file" ]] || fail "_git_cmsg came from elsewhere: $where"
  _completion_loader git-cmsg
  check loader <<<"git-cmsg -a => -amend|-author|"
) || exit 1
exit 0
