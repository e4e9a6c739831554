# Hands the completion of "git cmsg ..." to that of "git-cmsg ...", which
# fish's own git completion does not do up to version 3.6. Installed in
# vendor_conf.d, as the completion of git comes from fish's own git.fish.
function __git_cmsg_from_git
    set -l words (commandline -opc)
    set -l at (contains -i -- cmsg $words)
    set -l args (string escape -- $words[(math $at + 1)..])
    complete -C "git-cmsg $args "(commandline -ct)
end
complete -c git -f -n '__fish_git_using_command cmsg' -a '(__git_cmsg_from_git)'
