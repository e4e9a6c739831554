#!/usr/bin/env python3
"""The trailer model of fuzz/trailers.h against git itself: messages made of
the lines git's trailer rules turn on (trailers, continuations, blank and
white-space lines, comments, old conflict lists, the scissors line, form
feeds, a Signed-off-by), from a fixed seed, and the seed corpus; each read by
the model and by "git interpret-trailers --parse --no-divider".

Usage: trailers_git.py [EMULATOR...] MODEL   (exit 125 without git)
"""
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile

PIECES = [
    b"Signed-off-by: A <a@example.org>", b"Reviewed-by: B", b"Change-Id: I12ab",
    b"Closes: #894995", b"Fixes: example/tool#73109", b"Closes #5", b"Fixes #5, #6",
    b"BREAKING CHANGE: gone", b"BREAKING-CHANGE: gone", b"Token : spaced", b"Bug #43",
    b"(cherry picked from commit 0123abc)", b"  continued", b"\tcontinued", b"",
    b"   ", b"\x0c", b"\x0bx", b"# comment", b"#", b"Conflicts:", b"\tsrc/io.c",
    b"# ------------------------ >8 ------------------------", b"---", b"plain text",
    b"Note: here", b"-: dash", b":colon first", b"a b: two words", b"x\r",
]


def messages(count):
    rng = random.Random(23)
    for _ in range(count):
        lines = [rng.choice([b"fix(io): subject", b"", b"# c", b"title"])]
        lines += [rng.choice(PIECES) for _ in range(rng.randint(0, 12))]
        yield b"\n".join(lines) + rng.choice([b"", b"\n", b"\n\n"])


def main():
    model = sys.argv[1:]  # a cross build's program after its emulator
    count = 400
    if shutil.which("git") is None:
        print("no git", file=sys.stderr)
        return 125
    inputs = list(messages(count))
    corpus = pathlib.Path(__file__).parent / "corpus" / "amend"
    inputs += [p.read_bytes() for p in sorted(corpus.iterdir())]
    inputs = [m for m in inputs if b"\0" not in m]
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, GIT_CONFIG_NOSYSTEM="1", XDG_CONFIG_HOME=home)
        env.pop("GIT_CONFIG_GLOBAL", None)
        read = subprocess.run(model, input=b"\0".join(inputs) + b"\0", capture_output=True,
                              check=True).stdout.split(b"\0")[:-1]
        differ = 0
        for message, by_model in zip(inputs, read):
            by_git = subprocess.run(["git", "interpret-trailers", "--parse", "--no-divider"],
                                    input=message, capture_output=True, env=env,
                                    cwd=home, check=True).stdout
            if by_git != by_model:
                differ += 1
                print(f"message {message!r}: git {by_git!r}, model {by_model!r}")
        left = os.listdir(home)
        if left:
            print(f"left in HOME: {left}")
            return 1
    print(f"{len(inputs)} messages, {differ} read otherwise than git reads them")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
