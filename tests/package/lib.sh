# Sourced by the package tests: reporting, tool checks, a scratch directory
# and a git kept away from the user's configuration.

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

# Exit status 125 is registered as "skipped" with CTest.
skip() {
  printf 'SKIP: %s\n' "$*"
  exit 125
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
}

# Installs the build tree given as $1 into the prefix $2.
install_to() {
  cmake --install "$1" --prefix "$2" >"$scratch/install.log" 2>&1 ||
    fail "cmake --install $1 --prefix $2: $(cat "$scratch/install.log")"
}

# Makes the zh_CN.UTF-8 locale in $scratch/locales, for LOCPATH: from the
# sources of the package locales, rather than asked of the system.
make_zh_locale() {
  mkdir -p "$scratch/locales"
  localedef -i zh_CN -f UTF-8 "$scratch/locales/zh_CN.UTF-8" >"$scratch/localedef.log" 2>&1 ||
    fail "localedef -i zh_CN -f UTF-8 (from the package locales): $(cat "$scratch/localedef.log")"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/git-cmsg-package.XXXXXX") || fail "mktemp -d"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM
mkdir "$scratch/home"
HOME=$scratch/home
XDG_CONFIG_HOME=$scratch/home/.config
GIT_CONFIG_NOSYSTEM=1
LC_ALL=C.UTF-8
export HOME XDG_CONFIG_HOME GIT_CONFIG_NOSYSTEM LC_ALL
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_EXEC_PATH
