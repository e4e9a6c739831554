#!/bin/bash
# The repository's own conventions at a terminal, typed at in tmux with the
# program run as "git cmsg": the limits of its commit-lint configuration in
# the length guidance, the notes of its rules under the answers (a warning
# and an error told apart), Tab from its scope-enum and from the packages of
# a pnpm and a Cargo workspace, ranked by the staged paths, and the message
# committed exactly as typed whatever the rules say.
#
# Usage: conventions.sh CASE GIT_CMSG
#        conventions.sh --list      (the cases, one a line)
set -u
cases="limits notes unread enum workspaces"
. "$(dirname "$0")/lib.sh"
cmsg="git cmsg"

ask() {
  begin_cmsg "$@"
  wait_for "$type_prompt"
}

# Whether no row of the screen holds the text.
screen_lacks() {
  ! screen_holds "$1"
}

# The limits a YAML file and package.json's "commitlint" key set; a rule
# turned off shows the length alone.
limits() {
  cat >"$repo/.commitlintrc.yml" <<'EOF'
rules:
  header-max-length: [2, always, 20]
  body-max-line-length: [0, always, 100]
  footer-max-line-length: [1, always, 30]
EOF
  at_scope
  wait_row '标题长度: 8/20'
  press =core Enter
  wait_for "$subject_prompt"
  press =0123456789
  wait_row '标题长度: 22/20 超出上限'
  press Enter
  wait_for "$body_prompt"
  press =正文
  wait_row '行长度: 2'
  press Enter
  wait_for "$breaking_prompt"
  press =x
  wait_row '行长度: 18/30'
  press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_message "feat(core): 0123456789

正文

BREAKING CHANGE: x"

  # The same folder's package.json comes first, as the linter takes it.
  cat >"$repo/package.json" <<'EOF'
{"name": "app", "commitlint": {"rules": {"header-max-length": [2, "always", 50]}}}
EOF
  stage
  ask
  press =2 Enter
  wait_for "$scope_prompt"
  wait_row '标题长度: 7/50'
  press =x Enter
  wait_for "$subject_prompt" && press =s Enter
  wait_for "$body_prompt"
  wait_row '行长度: 0'  # no body-max-line-length now
  press Enter
  wait_for "$breaking_prompt" && press Enter
  wait_for "$closes_prompt" && press Enter
  wait_status 0
  expect_subject "fix(x): s"
}

# Notes of type-enum at once, of scope-enum (a warning) and scope-case (an
# error) and of the subject's case and full stop as they are typed, gone when
# the answer is mended; the message is committed as typed all the same.
notes() {
  cat >"$repo/.commitlintrc.json" <<'EOF'
{
  "rules": {
    "type-enum": [2, "always", ["feat", "fix", "docs"]],
    "scope-enum": [1, "always", ["api", "web"]],
    "scope-case": [2, "always", "lower-case"],
    "subject-case": [2, "never", ["sentence-case", "start-case", "pascal-case", "upper-case"]],
    "subject-full-stop": [2, "never", "."]
  }
}
EOF
  start 100 30 TERM=screen LANG=C.UTF-8
  stage
  ask
  press =8 Enter
  wait_row '错误: 本仓库的提交规则只接受类型 feat, fix, docs (type-enum)'
  wait_for "$scope_prompt"
  press =API
  wait_row '警告: 范围应为 api, web 之一 (scope-enum)'
  wait_row '错误: 范围应为 lower-case (scope-case)'
  press BSpace BSpace BSpace =api
  wait_row "${scope_prompt}api"
  await "the scope's notes to go" screen_lacks "(scope-"
  press BSpace BSpace BSpace =Api,Web
  wait_row '错误: 范围应为 lower-case (scope-case)'
  press Enter
  wait_for "$subject_prompt"
  press '=Add parser.'
  wait_row '错误: 描述不应为 sentence-case, start-case, pascal-case, upper-case (subject-case)'
  wait_row '错误: 描述不应以 "." 结尾 (subject-full-stop)'
  press Enter
  finish_optional
  wait_status 0
  screen | grep -q '(subject-' && fail "a note left on the screen"
  expect_message "chore(Api,Web): Add parser."
}

# A configuration that computes its rules is not run: it is named in one
# note once the type is chosen, and the questions go on as without one.
unread() {
  cat >"$repo/commitlint.config.js" <<'EOF'
const { rules } = require('./rules');
module.exports = makeConfig(rules);
EOF
  echo "module.exports = { rules: {} }; require('fs').writeFileSync('ran', '')" >"$repo/rules.js"
  start 100 30 TERM=screen LANG=C.UTF-8
  stage
  ask
  press =1 Enter
  wait_row '提示: commitlint.config.js 的规则无法作为数据读取, 未予采用 (配置从不运行)'
  wait_for "$scope_prompt"
  wait_row '标题长度: 8/100'
  press =x Enter
  wait_for "$subject_prompt" && press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(x): s"
  [ ! -e "$repo/ran" ] || fail "the configuration's code ran"
}

# With an active scope-enum (in a JavaScript configuration, read as data),
# Tab offers its values, in its order; a list completes its next part.
enum() {
  cat >"$repo/commitlint.config.js" <<'EOF'
module.exports = {
  rules: { 'scope-enum': [2, 'always', ['parser', 'cli', 'docs']] },
};
EOF
  at_scope
  press Tab Tab
  wait_row 'parser  cli  docs'
  press =c Tab
  wait_row "${scope_prompt}cli"
  press =,p Tab
  wait_row "${scope_prompt}cli,parser"
  press Enter
  wait_for "$subject_prompt" && press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(cli,parser): s"
}

# A pnpm workspace, then a Cargo one: the packages that hold the staged
# paths come first, then history's scopes ("test", from the first commit),
# then the other packages; an npm name is offered without its scope.
workspaces() {
  mkdir -p "$repo/packages/web" "$repo/packages/api" "$repo/packages/ui"
  printf 'packages:\n  - "packages/*"\n' >"$repo/pnpm-workspace.yaml"
  echo '{"name": "@acme/web-app"}' >"$repo/packages/web/package.json"
  echo '{"name": "api"}' >"$repo/packages/api/package.json"
  echo '{"name": "@acme/ui"}' >"$repo/packages/ui/package.json"
  echo x >"$repo/packages/ui/a.js"
  git -C "$repo" add packages/ui/a.js || fail "git add"
  at_scope
  press Tab Tab
  wait_row 'ui  test  api  web  web-app'
  press =a Tab =,w Tab Tab
  wait_row "${scope_prompt}api,web"
  wait_row 'web  web-app'
  press Enter
  wait_for "$subject_prompt" && press =s Enter
  finish_optional
  wait_status 0
  expect_subject "feat(api,web): s"

  rm -rf "$repo/packages" "$repo/pnpm-workspace.yaml"
  mkdir -p "$repo/crates/core/src" "$repo/crates/cli/src"
  printf '[workspace]\nmembers = [\n  "crates/*",  # all\n]\n' >"$repo/Cargo.toml"
  printf '[package]\nname = "core"\n' >"$repo/crates/core/Cargo.toml"
  printf '[package]\nname = "cli"\n' >"$repo/crates/cli/Cargo.toml"
  echo 'fn main() {}' >"$repo/crates/core/src/lib.rs"
  git -C "$repo" add -A crates/core || fail "git add"
  ask
  press =2 Enter
  wait_for "$scope_prompt"
  press Tab Tab
  wait_row 'core  api,web  test  cli'  # history's newest scope first
  press =c Tab Tab
  wait_row 'core  cli'
  press =o Tab
  wait_row "${scope_prompt}core"
  press Enter
  wait_for "$subject_prompt" && press =s Enter
  finish_optional
  wait_status 0
  expect_subject "fix(core): s"
}

"$case"
echo "PASS: $case"
