# bash completion for git-cmsg, run as "git cmsg" or as "git-cmsg".
#
# Installed as .../bash-completion/completions/git-cmsg: git's own completion
# loads it on demand for "git cmsg" and calls _git_cmsg; bash-completion loads
# it for the command "git-cmsg" by that name.

# Sets COMPREPLY to the options that complete cur. The remaining arguments are
# the words between the command and cur: the options end at "--" or at the
# first word that is not an option, and nothing is taken after them.
__git_cmsg_options ()
{
	local cur=$1 word hyphens=-
	shift
	COMPREPLY=()
	for word in "$@"; do
		case $word in
		-- | - | '' | [!-]*) return ;;
		esac
	done
	case $cur in
	--*) hyphens=-- ;;  # two hyphens mean the same as one
	-* | '') ;;
	*) return ;;
	esac
	local IFS=$' \t\n'
	COMPREPLY=($(compgen -P "$hyphens" -W "amend S author" -- "${cur#"$hyphens"}"))
}

# "git cmsg": git's completion has set cur, words and cword (with words not
# split at "=") and __git_cmd_idx, the index of "cmsg" in words.
_git_cmsg ()
{
	local first=$((${__git_cmd_idx:-1} + 1))
	COMPREPLY=()
	((cword >= first)) || return
	__git_cmsg_options "$cur" "${words[@]:first:cword-first}"
	# git completes with -o nospace; end each complete option with a space.
	COMPREPLY=("${COMPREPLY[@]/%/ }")
}

# "git-cmsg": the words of the line up to the cursor, split at white space only,
# so that "-amend=false" stays one word.
__git_cmsg_direct ()
{
	local line=${COMP_LINE:0:COMP_POINT} cur=
	local -a words
	read -r -a words <<<"$line"
	if [[ $line != *[[:space:]] && ${#words[@]} -gt 1 ]]; then
		cur=${words[${#words[@]} - 1]}
		unset 'words[${#words[@]}-1]'
	fi
	__git_cmsg_options "$cur" "${words[@]:1}"
}

complete -F __git_cmsg_direct git-cmsg
