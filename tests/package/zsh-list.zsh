# Prints the candidates that zsh's completion system lists for the command
# line $2, one a line, with the completion functions installed under the
# prefix $1 first in fpath: an interactive zsh in a pseudo-terminal has the
# line typed and lists the choices (^D), as a user would see them.
# Usage: zsh -f zsh-list.zsh PREFIX LINE
zmodload zsh/zpty || exit 125
setopt extendedglob
prefix=$1 line=$2

# A separator no line of ours holds marks the rows of the listing.
zpty shell zsh -f -i
zpty -w shell "stty columns 200 rows 50; PS1='%% '; RPS1=; unset zle_bracketed_paste;" \
  "fpath=(${(q)prefix}/share/zsh/site-functions \$fpath);" \
  "autoload -Uz compinit && compinit -u -D;" \
  "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' list-separator '::is::';" \
  "print READY\$((1+1))"
# Type only once the line editor waits at the prompt, or the terminal's own
# line discipline takes the control characters.
zpty -r shell out '*READY2*% ' || exit 1
zpty -w -n shell "$line"$'\x04'
zpty -w -n shell $'\x15'
zpty -w shell 'print -r -- END$((6*7))'
zpty -r shell out '*END42*' || exit 1
zpty -d shell

out=${out//$'\e'\[[0-9;?]#[a-zA-Z]/}
out=${out//$'\r'/}
for row in ${(f)out}; do
  [[ $row == *' ::is:: '* ]] && print -rl -- ${=row%% ::is:: *}
done
exit 0
