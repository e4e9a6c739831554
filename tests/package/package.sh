#!/bin/sh
# Builds the Debian package with CPack, checks its control fields against the
# libraries the program needs, has lintian check it, and runs the program
# unpacked in a scratch root.
# Usage: package.sh BUILD_DIR GIT_CMSG STATIC(ON|OFF) VERSION [SONAMES]
#   SONAMES: the libraries the program loads at run time, as a CMake list.
set -u
build=$1
program=$2
static=$3
version=$4
loaded=$(printf '%s' "${5:-}" | tr ';' ' ')
. "$(dirname "$0")/lib.sh"
need cpack dpkg dpkg-deb dpkg-shlibdeps objdump ldd lintian gzip

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack -G DEB: $(cat "$scratch/cpack.log")"
set -- "$scratch"/out/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1

field() {
  dpkg-deb -f "$deb" "$1" || fail "dpkg-deb -f $deb $1"
}
[ "$(field Package)" = git-cmsg ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" = vcs ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# The package names in Depends, one a line, versions and alternatives dropped.
field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/[[:space:]]//g' | grep . >"$scratch/depends"
grep -qx git "$scratch/depends" || fail "Depends lacks git: $(field Depends)"

# Every shared library the program needs comes from a package it depends on.
objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }' >"$scratch/needed"
if [ "$static" = ON ]; then
  [ -s "$scratch/needed" ] && fail "a GIT_CMSG_STATIC build needs shared libraries: $(cat "$scratch/needed")"
  [ "$(cat "$scratch/depends")" = git ] || fail "a static program depends on more than git: $(field Depends)"
elif ! grep -q -e '^libasan' -e '^libubsan' "$scratch/needed"; then
  # Start-up maps libc alone: every other library is loaded when a run at a
  # terminal needs it (libm once came in unseen with std::from_chars).
  extra=$(grep -v -e '^libc\.so\.' -e '^ld-' "$scratch/needed" || true)
  [ -z "$extra" ] || fail "the program needs more than libc at start: $extra"
fi
ldd "$program" >"$scratch/ldd" 2>&1
while read -r library; do
  path=$(awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3 } $1 ~ ("/" lib "$") { print $1 }' "$scratch/ldd" | head -n 1)
  [ -n "$path" ] || fail "ldd does not resolve $library"
  owner=
  for candidate in "$path" "/usr$path" "${path#/usr}" "$(readlink -f "$path")"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no installed package holds $path ($library)"
  grep -qx "$owner" "$scratch/depends" || fail "Depends lacks $owner, which holds $library: $(field Depends)"
done <"$scratch/needed"

# The libraries loaded at run time come from packages it depends on too.
for soname in $loaded; do
  path=$(ldconfig -p | awk -v lib="$soname" '$1 == lib { print $NF; exit }')
  [ -n "$path" ] || fail "ldconfig does not know $soname"
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
  [ -n "$owner" ] || fail "no installed package holds $path ($soname)"
  grep -qx "$owner" "$scratch/depends" || fail "Depends lacks $owner, which holds $soname: $(field Depends)"
done

dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c $deb"
for file in usr/bin/git-cmsg usr/share/man/man1/git-cmsg.1.gz \
  usr/share/man/zh_CN/man1/git-cmsg.1.gz usr/share/bash-completion/completions/git-cmsg \
  usr/share/zsh/vendor-completions/_git-cmsg \
  usr/share/fish/vendor_completions.d/git-cmsg.fish usr/share/fish/vendor_conf.d/git-cmsg.fish \
  usr/share/doc/git-cmsg/copyright usr/share/doc/git-cmsg/changelog.gz; do
  grep -q " \./$file\$" "$scratch/contents" || fail "the package lacks /$file: $(cat "$scratch/contents")"
done

grep -q ' \./usr/share/git-cmsg/hooks/prepare-commit-msg -> \.\./\.\./\.\./bin/git-cmsg$' "$scratch/contents" ||
  fail "the package lacks the hook's link to ../../../bin/git-cmsg: $(cat "$scratch/contents")"

# A library linked in rather than loaded brings its notices along; one
# loaded at run time brings none.
for library in libedit libutf8proc libyaml; do
  grep -q "^$library[.-]" "$scratch/needed" && continue
  if printf '%s\n' $loaded | grep -q "^$library[.-]"; then
    grep -q " \./usr/share/doc/git-cmsg/linked/$library\$" "$scratch/contents" &&
      fail "$library is loaded at run time, yet the package carries its notices as linked in"
    continue
  fi
  grep -q " \./usr/share/doc/git-cmsg/linked/$library\$" "$scratch/contents" ||
    fail "$library is linked in, but the package lacks its notices"
done

# Any error or warning fails; informational tags are shown. --allow-root
# lets it run as root, as in CI.
lintian --allow-root --display-info "$deb" >"$scratch/lintian.out" 2>&1
status=$?
grep -E '^[EW]: ' "$scratch/lintian.out" && fail "lintian: $(cat "$scratch/lintian.out")"
[ "$status" -eq 0 ] || fail "lintian: exit status $status: $(cat "$scratch/lintian.out")"
cat "$scratch/lintian.out"
# Nothing is hidden behind an override of an error or a warning.
lintian --allow-root --show-overrides "$deb" >"$scratch/overrides.out" 2>&1 ||
  fail "lintian --show-overrides: exit status $?: $(cat "$scratch/overrides.out")"
grep -E '^O: ' "$scratch/overrides.out" && [ "$static" != ON ] &&
  fail "lintian overrides: $(cat "$scratch/overrides.out")"

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
changelog=$(gzip -dc "$root/usr/share/doc/git-cmsg/changelog.gz" | head -n 1)
case $changelog in
  "git-cmsg ($version) "*) ;;
  *) fail "the changelog's latest entry is not for $version: $changelog" ;;
esac
"$root/usr/bin/git-cmsg" -author >"$scratch/author.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the unpacked git-cmsg -author: exit status $status: $(cat "$scratch/author.out")"
for label in 'welcome to our website ' '腾讯扣扣：' '电子邮箱：'; do
  grep -qF -- "$label" "$scratch/author.out" || fail "the unpacked git-cmsg -author: no \"$label\": $(cat "$scratch/author.out")"
done
# Run by its link with nothing to write, the hook does nothing.
"$root/usr/share/git-cmsg/hooks/prepare-commit-msg" </dev/null >"$scratch/hook.out" 2>&1
status=$?
[ "$status" -eq 0 ] && [ ! -s "$scratch/hook.out" ] ||
  fail "the unpacked hook: exit status $status: $(cat "$scratch/hook.out")"
exit 0
