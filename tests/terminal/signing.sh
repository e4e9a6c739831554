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
needs="gpg gpgconf pinentry-curses"
. "$(dirname "$0")/lib.sh"

# The agent's sockets may be made in GNUPGHOME, and a socket's path has a
# short limit: a short directory of its own, whatever TMPDIR is.
gnupghome=$(mktemp -d /tmp/g.XXXXXX) || fail "mktemp -d for GNUPGHOME"
cleanup_script() {
  GNUPGHOME=$gnupghome gpgconf --kill gpg-agent 2>/dev/null
  rm -rf "$gnupghome"
}

# Nothing of the user's: no terminal named for pinentry, no agent, no keys.
unset GPG_TTY GPG_AGENT_INFO DISPLAY WAYLAND_DISPLAY
export GNUPGHOME=$gnupghome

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

git -C "$repo" config user.signingkey "$key"

# The key is locked and git sees no terminal: answers from a pipe cannot
# sign, and the run says so rather than waiting.
printf '1\ncore\npiped\n\n\n\n' | (cd "$repo" && $launcher "$program" -S -amend) \
  >"$scratch/piped.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a piped signing run ended with $status: $(cat "$scratch/piped.out")"
grep -q 'gpg failed to sign the data' "$scratch/piped.out" ||
  fail "a piped signing run did not fail to sign: $(cat "$scratch/piped.out")"

pinentry_shown() {
  local rows
  rows=$(screen)
  grep -qF 'Passphrase:' <<<"$rows" && return 0
  grep -q '^status=' <<<"$rows" && fail "the program ended without a passphrase being asked for"
  return 1
}

# An interactive sh in the repository with exactly this environment: no
# GPG_TTY among it.
start 100 30 GNUPGHOME="$gnupghome" TERM=screen LANG=C.UTF-8
press '=echo "gpg-tty:${GPG_TTY-none}"' Enter
await "the shell's GPG_TTY" screen_has_row 'gpg-tty:none'

case $case in
  subcommand) cmsg="git cmsg" ;;
esac
run_cmsg -S
type_and_scope 1 core
press =signed Enter
finish_optional

# pinentry-curses draws its box on this terminal; a run that ends first
# could not ask.
await "pinentry's passphrase screen" pinentry_shown
press "=$passphrase" Enter
wait_status 0

expect_subject "feat(core): signed"
git -C "$repo" verify-commit HEAD >"$scratch/verify.out" 2>&1 ||
  fail "git verify-commit: $(cat "$scratch/verify.out")"
[ "$(git -C "$repo" log -1 --format=%G?%GF)" = "G$key" ] ||
  fail "signature: $(git -C "$repo" log -1 --format=%G?%GF)"
echo "PASS: signing $case"
