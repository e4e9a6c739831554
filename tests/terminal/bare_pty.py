#!/usr/bin/env python3
"""The program on a pseudo-terminal with no emulator behind it.

Nothing answers the program's questions to the terminal (ESC [ 6 n), as with
automation that drives a terminal by its bytes or a serial console; the test
types each answer once its prompt has come, and records every byte the
program writes. Cases:

  silent     the dialogue works and commits though the terminal never says
             where its cursor is, the keys typed while the program waited for
             that kept
  own-moves  the drawing moves with the sequences of the terminal's own
             description (TERM=screen moves up with ESC M; a copy compiled with
             tic has its own for every move), not the ANSI ones it falls back to

Usage: bare_pty.py CASE GIT_CMSG
       bare_pty.py --list
GIT_CMSG_TERMINAL_LAUNCHER, when set, is put before the program on its command
line; GIT_CMSG_TERMINAL_DEADLINE is how many seconds each wait may take.
Every wait reads until what it waits for has come, with a deadline.
"""

import fcntl
import os
import pty
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

CASES = ["silent", "own-moves"]
DEADLINE = float(os.environ.get("GIT_CMSG_TERMINAL_DEADLINE", "30"))

TYPE_PROMPT = "选择或输入一个提交类型(必填): "
SCOPE_PROMPT = "说明本次提交的影响范围(必填): "
SUBJECT_PROMPT = "对本次提交进行简短描述(必填): "
BODY_PROMPT = "对本次提交进行完整描述(选填): "
BREAKING_PROMPT = "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): "
CLOSES_PROMPT = "如果本次提交针对某个issue, 列出关闭的issues(选填): "
ASK = b"\x1b[6n"


class Failure(Exception):
    pass


class Terminal:
    """The program on the pty's far side; out holds all it wrote."""

    def __init__(self, argv, env, width, height):
        self.out = b""
        self.status = None
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", height, width, 0, 0))
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd

    def read(self, timeout):
        """Reads what has come within timeout; False once the program is gone."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: the far side closed
            data = b""
        if not data:
            return False
        self.out += data
        return True

    def wait_for(self, text, after=0):
        """Reads until text (str or bytes) is in the output past after; where it ends."""
        want = text.encode() if isinstance(text, str) else text
        end = time.monotonic() + DEADLINE
        while True:
            at = self.out.find(want, after)
            if at >= 0:
                return at + len(want)
            left = end - time.monotonic()
            if left <= 0 or not self.read(min(left, 0.1)):
                if self.out.find(want, after) >= 0:
                    continue
                raise Failure(f"waited for {want!r}; the program wrote: {self.out[-2000:]!r}")

    def type(self, text):
        os.write(self.fd, text.encode() if isinstance(text, str) else text)

    def finish(self):
        """Reads to the end; the program's exit status."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end and self.read(0.1):
            pass
        for _ in range(int(DEADLINE * 10)):
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.1)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        raise Failure("the program did not end")


class Repository:
    """A git repository with one commit and a staged change, in a scratch
    directory, with git kept away from the user's configuration."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.home = os.path.join(scratch, "home")
        self.path = os.path.join(scratch, "repo")
        self.tmp = os.path.join(scratch, "tmp")
        for d in (self.home, self.path, self.tmp):
            os.makedirs(d)
        self.env = {
            "HOME": self.home,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "GIT_CONFIG_NOSYSTEM": "1",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "GIT_CEILING_DIRECTORIES": scratch,
            "TMPDIR": self.tmp,
            "LANG": "C.UTF-8",
        }
        self.git("init", "-q")
        self.git("config", "user.name", "tester")
        self.git("config", "user.email", "tester@example.org")
        with open(os.path.join(self.path, "file"), "w") as f:
            f.write("start\n")
        self.git("add", "file")
        self.git("commit", "-qm", "chore(test): start")
        with open(os.path.join(self.path, "file"), "a") as f:
            f.write("change\n")
        self.git("add", "file")

    def git(self, *args):
        return subprocess.run(["git", "-C", self.path, *args], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def message(self):
        return self.git("log", "-1", "--format=%B").rstrip("\n")

    def left_in_tmp(self):
        return os.listdir(self.tmp)


def run(program, repo, term, keys, extra_env=None):
    """Runs the program at TERM term, 40 columns wide, typing keys: for each
    prompt, what is typed once it has come (before the Enter, which is typed
    too). Returns the terminal, its status, and where the last Enter was typed."""
    argv = shlex.split(os.environ.get("GIT_CMSG_TERMINAL_LAUNCHER", "")) + [program]
    env = dict(repo.env, TERM=term, **(extra_env or {}))
    cwd = os.getcwd()
    os.chdir(repo.path)
    try:
        terminal = Terminal(argv, env, 40, 24)
    finally:
        os.chdir(cwd)
    seen = 0
    last_enter = 0
    for prompt, typed in keys:
        # Its start: a prompt wider than the window is drawn on two rows.
        seen = terminal.wait_for(prompt[:12], seen)
        for part in typed:
            if callable(part):
                part(terminal)
            else:
                terminal.type(part)
        last_enter = len(terminal.out)
        terminal.type("\r")
    return terminal, terminal.finish(), last_enter


def answers(scope, subject, subject_keys=()):
    return [
        (TYPE_PROMPT, ["1"]),
        (SCOPE_PROMPT, [scope]),
        (SUBJECT_PROMPT, [subject, *subject_keys]),
        (BODY_PROMPT, []),
        (BREAKING_PROMPT, []),
        (CLOSES_PROMPT, []),
    ]


def check_commit(repo, status, want):
    if status != 0:
        raise Failure(f"the program's status is {status}")
    got = repo.message()
    if got != want:
        raise Failure(f"the commit's message is {got!r}, not {want!r}")


def silent(program, scratch):
    repo = Repository(scratch)
    # The type is typed as soon as the program has asked, while it waits for
    # the answer.
    keys = [(ASK, ["1"])] + answers("core", "s")[1:]
    terminal, status, _ = run(program, repo, "screen", keys)
    if ASK not in terminal.out:
        raise Failure("the program never asked the terminal where its cursor is")
    # Laid out at the window's width, as the system says it: the answer taken
    # stands on the prompt's row.
    if (SCOPE_PROMPT + "core").encode() not in terminal.out:
        raise Failure(f"the scope's row is not its prompt and answer: {terminal.out[-2000:]!r}")
    check_commit(repo, status, "feat(core): s")
    return repo


def own_moves(program, scratch):
    # A copy of screen's description whose every move differs from the ANSI
    # sequences the drawing falls back to, each still one a terminal takes.
    source = subprocess.run(["infocmp", "-1", "-x", "screen"], check=True, capture_output=True,
                            text=True).stdout
    own = {"cuu1": r"\EM", "cuf1": r"\E[1C", "ed": r"\E[0J", "clear": r"\E[H\E[0J"}
    lines = []
    for line in source.splitlines():
        name = line.strip().split("=", 1)[0]
        if line.startswith("screen|"):
            line = "screen-own|" + line[len("screen|"):]
        elif name in own:
            continue
        lines.append(line)
    lines += [f"\t{name}={value}," for name, value in own.items()]
    terminfo = os.path.join(scratch, "terminfo")
    with open(os.path.join(scratch, "screen-own.src"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["tic", "-x", "-o", terminfo, os.path.join(scratch, "screen-own.src")],
                   check=True)

    # term, the moves it has (up, right, clear down, clear), and the ANSI
    # ones it has not.
    table = [
        ("screen", [b"\x1bM", b"\x1b[C", b"\x1b[J"], b"\x1b[H\x1b[J", [b"\x1b[A", b"\x1b[2J"]),
        ("screen-own", [b"\x1bM", b"\x1b[1C", b"\x1b[0J"], b"\x1b[H\x1b[0J",
         [b"\x1b[A", b"\x1b[C", b"\x1b[J", b"\x1b[2J"]),
    ]
    for term, moves, clear, unused in table:
        repo = Repository(os.path.join(scratch, term))
        marks = {}

        def clear_screen(terminal):
            marks["clear"] = len(terminal.out)
            terminal.type("\x0c")
            # Drawn again after the terminal's own clear: the prompt comes
            # once more. Waiting for the clear itself keeps the Enter typed
            # next from reaching a program still busy with the key before.
            at = terminal.wait_for(clear, marks["clear"])
            terminal.wait_for(SUBJECT_PROMPT[:12], at)

        # The scope wraps (40 columns) and is edited across the wrap: Home,
        # then Right past the wrap.
        scope = "abcdefghijklmnopqrstuvwxyz0123456789"
        keys = answers(scope, "s", [clear_screen])
        keys[1] = (SCOPE_PROMPT, [scope, "\x01", "\x1b[C" * 30, "X"])
        terminal, status, last_enter = run(program, repo, term, keys,
                                           {"TERMINFO": terminfo} if term != "screen" else None)
        check_commit(repo, status, f"feat({scope[:30]}X{scope[30:]}): s")
        # What the dialogue drew, before git ran (its progress line has moves
        # of its own).
        drawn = terminal.out[:last_enter]
        for move in moves:
            if move not in drawn:
                raise Failure(f"TERM={term}: the drawing never wrote {move!r}: {drawn[-2000:]!r}")
        for move in unused:
            if move in drawn:
                raise Failure(f"TERM={term}: the drawing wrote the ANSI {move!r}: {drawn[-2000:]!r}")
        if clear not in terminal.out[marks["clear"]:]:
            raise Failure(f"TERM={term}: Ctrl-L did not write {clear!r}: "
                          f"{terminal.out[marks['clear']:]!r}")
        if repo.left_in_tmp():
            raise Failure(f"TERM={term}: left in TMPDIR: {repo.left_in_tmp()}")
    return repo


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    if len(sys.argv) != 3 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    case, program = sys.argv[1], os.path.abspath(sys.argv[2])
    for tool in ("git", "infocmp", "tic"):
        if shutil.which(tool) is None:
            print(f"FAIL ({case}): {tool} is not installed (tools/deps test installs it)",
                  file=sys.stderr)
            return 1
    scratch = os.path.realpath(tempfile.mkdtemp(prefix="git-cmsg-bare_pty."))
    try:
        repo = {"silent": silent, "own-moves": own_moves}[case](program, scratch)
        # The message file is removed by the time the program ends.
        if repo.left_in_tmp():
            raise Failure(f"left in TMPDIR: {repo.left_in_tmp()}")
    except (Failure, subprocess.CalledProcessError) as e:
        print(f"FAIL ({case}): {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch)
    print(f"ok ({case})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
