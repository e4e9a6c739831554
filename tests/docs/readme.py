#!/usr/bin/env python3
"""Runs the commands of README.md, as a newcomer would type them.

    readme.py SOURCE_DIR

Every ```sh block of README.md is a command block; README.zh-CN.md must hold
the same blocks, with the same marks, in the same order. The source tree is
copied into a scratch directory (its build trees left out), HOME is a
scratch directory with a git identity, ~/.local/bin is on PATH, and each line
of each block runs there, in order, with `sh -e`, standard input holding one
set of answers for the questions:

- a block marked `<!-- in a repository with a change staged -->` runs in a
  new repository of one commit with a change staged;
- a block marked `<!-- not run: REASON -->` (root, the network, a hook file's
  text), and the lines in NOT_RUN below, are not run: each must pass `sh -n`,
  each command it names must be found, and each path it names must exist;
- any other block runs in the copy of the source tree.

The paths of the Debian package (/usr/share/git-cmsg/...) are read in the
package the README's own commands built, unpacked in the scratch directory.
A line fails the test when it exits with a status other than 0, or when its
output lacks the text EXPECT gives for it. Every relative link of the
READMEs and of doc/*.md must name a file that is there, and both READMEs
have as many sections and show the picture.
"""

import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ANSWERS = "2\ndocs\ntry the readme\n\n\n\n"

# Lines of plain blocks that are not run here, and why.
NOT_RUN = {
    "tools/deps all && tools/check": "it runs every test, this one among them (CI runs it as .ci/run)",
    "tools/deps test && cmake -S . -B build -DGIT_CMSG_TESTS=ON && cmake --build build -j8":
        "the build of every test, which the ctest that runs this test has made",
    "ctest --test-dir build --no-tests=error -j8 -L docs": "it runs this test",
}

# Text a line's output must hold.
EXPECT = {
    "tools/deps && tools/try": "1 file changed",
    "cmake --install build --prefix ~/.local": "bin/git-cmsg",
    "printf '2\\nparser\\nreject empty input\\n\\n\\n#7\\n' | git cmsg": "] fix(parser): reject empty input",
    "git cmsg": "] fix(docs): try the readme",
    # With the locale made (here in LOCPATH), the page is the Chinese one.
    "LANG=zh_CN.UTF-8 man git-cmsg": "名称",
}

BUILTINS = {"cd", "exec", "export", "[", "test", "true", "false", ":"}
RUN_MARK = "<!-- in a repository with a change staged -->"
NOT_RUN_MARK = re.compile(r"<!-- not run: (.+) -->$")


def fail(text):
    sys.stderr.write("FAIL: %s\n" % text)
    sys.exit(1)


def blocks(path):
    """(mark, lines) of each ```sh block; the mark is the comment line right above it."""
    out, mark, current, prev = [], None, None, ""
    with open(path, encoding="utf-8") as f:
        for line in f:
            text = line.strip()
            if current is not None:
                if text == "```":
                    out.append((mark, current))
                    current = None
                else:
                    current.append(text)
            elif text == "```sh":
                mark = prev if prev.startswith("<!--") else None
                current = []
            prev = text
    if current is not None:
        fail("%s: a ```sh block is not closed" % path)
    return out


def commands(line):
    """The command words of a line: the first word of each simple command."""
    words = shlex.split(line, comments=True)
    first, out = True, []
    for w in words:
        if w in ("&&", "||", ";", "|"):
            first = True
            continue
        if first and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
            continue
        if first:
            out.append(w)
        first = False
    return out, words


def paths(words):
    """The words that name files: absolute, ./ or ~/ paths, and values of NAME=PATH."""
    out = []
    for w in words:
        m = re.match(r"^[A-Za-z_][A-Za-z0-9_]*=(.*)$", w)
        if m:
            w = m.group(1)
        if w.startswith(("/", "./", "~/")):
            out.append(w)
    return out


class Run:
    def __init__(self, source):
        self.scratch = tempfile.mkdtemp(prefix="git-cmsg-readme.")
        self.top = os.path.join(self.scratch, "src")
        self.home = os.path.join(self.scratch, "home")
        self.root = os.path.join(self.scratch, "package")
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.scratch, "tmp"))
        self.copy(source)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("GIT_") and k not in ("LANG", "LANGUAGE") and not k.startswith("LC_")}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        GIT_CONFIG_NOSYSTEM="1", TMPDIR=os.path.join(self.scratch, "tmp"),
                        GIT_CEILING_DIRECTORIES=self.scratch, LANG="C.UTF-8",
                        PATH=os.path.join(self.home, ".local", "bin") + os.pathsep
                        + os.environ.get("PATH", "/usr/bin:/bin"),
                        CMAKE_BUILD_PARALLEL_LEVEL=os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8"),
                        MANPAGER="cat", PAGER="cat")
        self.env.pop("MANPATH", None)
        self.git("config", "--global", "user.name", "Readme Tester", cwd=self.home)
        self.git("config", "--global", "user.email", "tester@example.org", cwd=self.home)
        self.git("config", "--global", "init.defaultBranch", "main", cwd=self.home)
        self.locales = os.path.join(self.scratch, "locales")
        self.repos = 0

    def copy(self, source):
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, check=False)
        if listed.returncode == 0:
            for name in listed.stdout.decode().split("\0"):
                src = os.path.join(source, name)
                if name and os.path.lexists(src):
                    dst = os.path.join(self.top, name)
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    shutil.copy2(src, dst, follow_symlinks=False)
        else:
            shutil.copytree(source, self.top, symlinks=True,
                            ignore=shutil.ignore_patterns("build*", ".git", "node_modules"))

    def git(self, *args, cwd):
        run = subprocess.run(["git", *args], cwd=cwd, env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, check=False)
        if run.returncode != 0:
            fail("git %s: %s" % (" ".join(args), run.stdout.decode(errors="replace")))

    def repository(self):
        self.repos += 1
        repo = os.path.join(self.scratch, "repo%d" % self.repos)
        os.makedirs(repo)
        self.git("init", "-q", cwd=repo)
        with open(os.path.join(repo, "notes.txt"), "w") as f:
            f.write("one\n")
        self.git("add", "notes.txt", cwd=repo)
        self.git("commit", "-q", "-m", "chore(notes): start", cwd=repo)
        with open(os.path.join(repo, "notes.txt"), "a") as f:
            f.write("two\n")
        self.git("add", "notes.txt", cwd=repo)
        return repo

    def package_paths(self, line):
        """The line with the Debian package's paths in the unpacked package."""
        if "/usr/share/git-cmsg" not in line:
            return line
        if not os.path.isdir(self.root):
            debs = glob.glob(os.path.join(self.top, "build", "git-cmsg_*.deb"))
            if len(debs) != 1:
                fail("%s names the package's files, but the README's commands made no one "
                     "package in build/: %s" % (line, debs))
            subprocess.run(["dpkg-deb", "-x", debs[0], self.root], check=True)
        return line.replace("/usr/share/git-cmsg", os.path.join(self.root, "usr/share/git-cmsg"))

    def check_names(self, line, cwd, why):
        """A line not run: its syntax, its commands and the files it names."""
        check = subprocess.run(["sh", "-n", "-c", line], stderr=subprocess.PIPE, check=False)
        if check.returncode != 0:
            fail("%s (not run: %s): sh -n: %s" % (line, why, check.stderr.decode().strip()))
        cmds, words = commands(line)
        search = self.env["PATH"] + os.pathsep + "/usr/sbin:/sbin"
        for c in cmds:
            if c in BUILTINS:
                continue
            if "/" in c:
                if not os.access(os.path.join(self.top, c), os.X_OK):
                    fail("%s (not run: %s): no program %s" % (line, why, c))
            elif not shutil.which(c, path=search):
                fail("%s (not run: %s): no command %s" % (line, why, c))
        for p in paths(words):
            p = os.path.expanduser(p.replace("~", self.home, 1)) if p.startswith("~") else p
            p = self.package_paths(p)
            places = [p] if os.path.isabs(p) else [os.path.join(d, p) for d in
                                                    (cwd, self.top, os.path.join(self.top, "build"))]
            if not any(glob.glob(x) for x in places):
                fail("%s (not run: %s): no file %s" % (line, why, p))

    def run_line(self, line, cwd):
        env = dict(self.env)
        if line in EXPECT and "zh_CN.UTF-8" in line:
            if not os.path.isdir(self.locales):
                os.makedirs(self.locales)
                subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8",
                                os.path.join(self.locales, "zh_CN.UTF-8")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            env["LOCPATH"] = self.locales
        shown = self.package_paths(line)
        run = subprocess.run(["sh", "-e", "-c", shown], cwd=cwd, env=env, input=ANSWERS.encode(),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
        out = run.stdout.decode("utf-8", errors="replace")
        if run.returncode != 0:
            fail("%s: exit status %d:\n%s" % (line, run.returncode, out[-3000:]))
        if line in EXPECT and EXPECT[line] not in out:
            fail("%s: the output lacks \"%s\":\n%s" % (line, EXPECT[line], out[-3000:]))
        _, words = commands(shown)
        for p in paths(words):
            p = os.path.join(self.home, p[2:]) if p.startswith("~/") else p
            if os.path.isabs(p) and not glob.glob(p):
                fail("%s: names %s, which is not there after it ran" % (line, p))
        print("ran: %s" % line)

    def block(self, mark, lines):
        why = None
        if mark:
            m = NOT_RUN_MARK.match(mark)
            if m:
                why = m.group(1)
            elif mark != RUN_MARK:
                fail("unknown mark above a ```sh block: %s" % mark)
        cwd = self.repository() if mark == RUN_MARK else self.top
        for line in lines:
            if not line or line.startswith("#"):
                continue
            reason = why or NOT_RUN.get(line)
            if reason:
                self.check_names(line, cwd, reason)
                print("checked, not run (%s): %s" % (reason, line))
            else:
                self.run_line(line, cwd)


def check_links(source):
    """Every relative link of the READMEs and of doc/*.md names a file that is there."""
    files = ["README.md", "README.zh-CN.md"] + ["doc/" + n for n in sorted(os.listdir(
        os.path.join(source, "doc"))) if n.endswith(".md")]
    count = 0
    for name in files:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            target = target.split("#")[0]
            if not target or re.match(r"^[a-z]+:", target):
                continue
            count += 1
            if not os.path.exists(os.path.join(source, os.path.dirname(name), target)):
                fail("%s links to %s, which is not there" % (name, target))
    return count


def main():
    if len(sys.argv) != 2:
        fail("usage: readme.py SOURCE_DIR")
    source = os.path.abspath(sys.argv[1])
    english = blocks(os.path.join(source, "README.md"))
    chinese = blocks(os.path.join(source, "README.zh-CN.md"))
    if not english:
        fail("README.md has no ```sh block")
    if english != chinese:
        for n, (a, b) in enumerate(zip(english, chinese)):
            if a != b:
                fail("block %d differs:\n  README.md: %s\n  README.zh-CN.md: %s" % (n + 1, a, b))
        fail("README.md has %d command blocks, README.zh-CN.md %d" % (len(english), len(chinese)))
    for cmd in list(NOT_RUN) + list(EXPECT):
        if not any(cmd in lines for _, lines in english):
            fail("the test names a line README.md no longer has: %s" % cmd)
    print("%d relative links, each to a file that is there" % check_links(source))
    # In step: the same sections, the same picture.
    heads = []
    for name in ("README.md", "README.zh-CN.md"):
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        heads.append(len(re.findall(r"^## ", text, re.M)))
        if "](doc/dialogue.svg)" not in text:
            fail("%s does not show doc/dialogue.svg" % name)
    if heads[0] != heads[1]:
        fail("README.md has %d sections, README.zh-CN.md %d" % tuple(heads))
    run = Run(source)
    try:
        for mark, lines in english:
            run.block(mark, lines)
        left = os.listdir(run.env["TMPDIR"])
        # tools/try's repositories are made there on purpose; nothing else is.
        other = [n for n in left if not n.startswith("git-cmsg-try.")]
        if other:
            fail("left in TMPDIR: %s" % " ".join(other))
    finally:
        shutil.rmtree(run.scratch, ignore_errors=True)
    print("README.md and README.zh-CN.md: %d command blocks, in step" % len(english))


if __name__ == "__main__":
    main()
