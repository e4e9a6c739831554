#!/bin/bash
# Signing at a real terminal: a fresh OpenPGP key with a passphrase, a
# gpg-agent of its own that asks through pinentry-curses, and git-cmsg -S run
# in tmux from a shell whose environment has no GPG_TTY. pinentry must ask on
# that terminal; the passphrase is typed there, and the commit comes out
# signed.
#
# Usage: signing.sh CASE GIT_CMSG
#        signing.sh --list      (the cases, one a line)
# program: the built file run by its path; subcommand: "git cmsg", found as
# git-cmsg on PATH, as users run it.
# GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program on its
# command line (for instance "qemu-arm -L /usr/arm-linux-gnueabihf").
#
# Every wait polls the screen until a state shows, with a deadline; there are
# no fixed sleeps. The tmux server (by its private socket) and the gpg-agent
# (by its GNUPGHOME) are the only processes this script ends.
set -u
cases="program subcommand"
if [ "${1:-}" = --list ]; then
  printf '%s\n' $cases
  exit 0
fi
case=$1
program=$2
launcher=${GIT_CMSG_TERMINAL_LAUNCHER:-}

fail() {
  printf 'FAIL (%s): %s\n' "$case" "$*" >&2
  if [ -S "${sock:-}" ]; then
    printf -- '--- screen:\n%s\n---\n' "$(screen)" >&2
  fi
  exit 1
}

case " $cases " in
  *" $case "*) ;;
  *) fail "no case $case" ;;
esac
for tool in tmux git gpg gpgconf pinentry-curses; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (tools/deps test installs it)"
done
[ -x "$program" ] || fail "no program at $program"
case $program in
  /*) ;;
  *) program=$PWD/$program ;;  # the shell in tmux runs in the repository
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/git-cmsg-signing.XXXXXX") || fail "mktemp -d"
# The agent's sockets may be made in GNUPGHOME, and a socket's path has a
# short limit: a short directory of its own, whatever TMPDIR is.
gnupghome=$(mktemp -d /tmp/g.XXXXXX) || fail "mktemp -d for GNUPGHOME"
sock=$scratch/tmux.sock
cleanup() {
  [ -S "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null
  GNUPGHOME=$gnupghome gpgconf --kill gpg-agent 2>/dev/null
  rm -rf "$scratch" "$gnupghome"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

deadline_seconds=${GIT_CMSG_TERMINAL_DEADLINE:-30}

# Nothing of the user's: no terminal named for pinentry, no agent, no keys,
# no git configuration.
home=$scratch/home
repo=$scratch/repo
bin=$scratch/bin
mkdir -p "$home" "$repo" "$bin"
unset GPG_TTY GPG_AGENT_INFO DISPLAY WAYLAND_DISPLAY GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
export HOME=$home GIT_CONFIG_NOSYSTEM=1 XDG_CONFIG_HOME=$home/.config GNUPGHOME=$gnupghome

# ---- the key ----

passphrase='correct horse 7'
printf 'pinentry-program %s\n' "$(command -v pinentry-curses)" >"$gnupghome/gpg-agent.conf"
gpg --batch --quiet --pinentry-mode loopback --passphrase "$passphrase" \
  --quick-gen-key 'tester <tester@example.org>' ed25519 sign never 2>"$scratch/gpg.log" ||
  fail "gpg --quick-gen-key: $(cat "$scratch/gpg.log")"
key=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
[ -n "$key" ] || fail "no fingerprint for the new key"
# A new agent, which has not seen the passphrase: the one that made the key
# may keep it.
gpgconf --kill gpg-agent || fail "gpgconf --kill gpg-agent"

# ---- the repository ----

git init -q "$repo" || fail "git init"
git -C "$repo" config user.name tester
git -C "$repo" config user.email tester@example.org
git -C "$repo" config user.signingkey "$key"
echo start >"$repo/file"
git -C "$repo" add file && git -C "$repo" commit -qm "chore(test): start" || fail "first commit"

# "git cmsg" finds git-cmsg on PATH.
if [ -n "$launcher" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$launcher" "$program" >"$bin/git-cmsg"
  chmod +x "$bin/git-cmsg"
else
  ln -s "$program" "$bin/git-cmsg"
fi

# The key is locked and git sees no terminal: answers from a pipe cannot
# sign, and the run says so rather than waiting.
printf '1\ncore\npiped\n\n\n\n' | (cd "$repo" && $launcher "$program" -S -amend) \
  >"$scratch/piped.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a piped signing run ended with $status: $(cat "$scratch/piped.out")"
grep -q 'gpg failed to sign the data' "$scratch/piped.out" ||
  fail "a piped signing run did not fail to sign: $(cat "$scratch/piped.out")"

# ---- tmux ----

tm() {
  tmux -u -S "$sock" "$@"
}

# The screen, one line per row, trailing blanks removed.
screen() {
  tm capture-pane -p -t test | sed 's/[[:space:]]*$//'
}

# Runs the command given after WHAT until it succeeds, polling; fails as
# having waited for WHAT once the deadline has passed.
await() {
  local what=$1 end=$((SECONDS + deadline_seconds))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && fail "waited ${deadline_seconds}s for $what"
    sleep 0.05
  done
}

screen_holds() {
  screen | grep -qF -- "$1"
}

wait_for() {
  await "\"$1\"" screen_holds "$1"
}

pinentry_shown() {
  local rows
  rows=$(screen)
  grep -qF 'Passphrase:' <<<"$rows" && return 0
  grep -q '^status=' <<<"$rows" && fail "the program ended without a passphrase being asked for"
  return 1
}

screen_has_row() {
  screen | grep -qxF -- "$1"
}

# Types keys: a word beginning with = is typed as text, any other names a key.
press() {
  local key
  for key in "$@"; do
    case $key in
      =*) tm send-keys -t test -l -- "${key#=}" ;;
      *) tm send-keys -t test "$key" ;;
    esac
  done
}

# An interactive sh in the repository with exactly this environment: no
# GPG_TTY among it.
tm -f /dev/null new-session -d -s test -x 100 -y 30 -c "$repo" \
  env -i HOME="$home" PATH="$bin:$PATH" GIT_CONFIG_NOSYSTEM=1 XDG_CONFIG_HOME="$home/.config" \
  GNUPGHOME="$gnupghome" TERM=screen LANG=C.UTF-8 PS1='$ ' ENV= sh -i ||
  fail "tmux new-session"
await "the shell's prompt" screen_holds '$'
press '=echo "gpg-tty:${GPG_TTY-none}"' Enter
await "the shell's GPG_TTY" screen_has_row 'gpg-tty:none'

case $case in
  program) command="$launcher $program" ;;
  subcommand) command="git cmsg" ;;
esac
# A new commit, not an amend: at a terminal -amend starts every question
# with the previous answer.
echo signed >>"$repo/file"
git -C "$repo" add file || fail "git add"
press "=$command -S; echo \"status=\$?\"" Enter
wait_for '选择或输入一个提交类型(必填):'
press =1 Enter
wait_for '说明本次提交的影响范围(必填):'
press =core Enter
wait_for '对本次提交进行简短描述(必填):'
press =signed Enter
wait_for '对本次提交进行完整描述(选填):'
press Enter
wait_for '对变动、变动的理由及迁移的方法进行描述(选填):'
press Enter
wait_for '列出关闭的issues(选填):'
press Enter

# pinentry-curses draws its box on this terminal; a run that ends first
# could not ask.
await "pinentry's passphrase screen" pinentry_shown
press "=$passphrase" Enter
wait_for 'status=0'

[ "$(git -C "$repo" log -1 --format=%s)" = "feat(core): signed" ] ||
  fail "the last commit is \"$(git -C "$repo" log -1 --format=%s)\""
git -C "$repo" verify-commit HEAD >"$scratch/verify.out" 2>&1 ||
  fail "git verify-commit: $(cat "$scratch/verify.out")"
[ "$(git -C "$repo" log -1 --format=%G?%GF)" = "G$key" ] ||
  fail "signature: $(git -C "$repo" log -1 --format=%G?%GF)"
echo "PASS: signing $case"
