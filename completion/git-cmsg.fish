# fish completion for git-cmsg, run as "git-cmsg"; "git cmsg" is handed here by
# git's completion (see git-cmsg.conf.fish).

# True while the options have not ended: they end at "--" or at the first word
# that is not an option, and nothing is completed after them.
function __git_cmsg_in_options
    set -l words (commandline -opc)
    for word in $words[2..]
        switch $word
            case -- - ''
                return 1
            case '-*'
                continue
            case '*'
                return 1
        end
    end
end

# Options take one or two hyphens; the two-hyphen form is offered once typed.
function __git_cmsg_two_hyphens
    string match -q -- '--*' (commandline -ct)
end

complete -c git-cmsg -f
complete -c git-cmsg -n __git_cmsg_in_options -o amend -d 覆盖上次提交信息
complete -c git-cmsg -n __git_cmsg_in_options -o S -d 对commit进行签名
complete -c git-cmsg -n __git_cmsg_in_options -o author -d 关于本软件开发者
complete -c git-cmsg -n '__git_cmsg_in_options; and __git_cmsg_two_hyphens' \
    -a '--amend\t覆盖上次提交信息 --S\t对commit进行签名 --author\t关于本软件开发者'
