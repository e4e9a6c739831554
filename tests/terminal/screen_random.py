#!/usr/bin/env python3
"""The screen of the line editor against the answer it commits.

Random keys are typed in a terminal emulator at the subject question of the
built program, run as `git cmsg` in a temporary repository. Before Enter, the
rows from the prompt's first row down must be the prompt followed by the
answer, laid out at the window's width with the emulator's character widths
(a character that does not fit in what is left of a row starts the next one;
a combining mark joins the cell before it; a character the user sees of
several cells goes to the next row whole), then at most one guidance row,
then blank rows; the cursor must stand where the answer's point is; and the
rows above, as far as they are on the screen, must be the questions answered
before, as the emulator rewraps them. In tmux, every other worker's program
has the variable tmux sets in its panes (TMUX), as in a user's pane, and the
guidance row must then be a line of its own in tmux's joined capture, not
wrapped into the answer's line; the others' programs learn how tmux rewraps
at their first resize. After Enter the commit's subject must
be what GNU readline (bash's `read -e`, default bindings) makes of the same
keys, trimmed as the program trims. readline runs in a tmux session
alongside.

The characters typed include emoji whose width terminals disagree on (joined
by zero width joiners, flags, skin tones, variation selectors, keycaps) and
Hangul in jamo, each typed code point by code point. The editor moves over,
erases and kills a character the user sees (an extended grapheme cluster, as
utf8proc has them) where readline goes by code point: where that makes a
difference, the answer is the model's (Editor). A resize is a run of up to
ten sizes 50 ms apart, as a window dragged narrower and wider.

A share of the sequences (--extras) also has the editor's own keys, which
readline has not: Tab where nothing is completed, Alt-Enter, Ctrl-V Ctrl-J
and pastes, the emulator's own, marked as a paste (bracketed) when the
program asks for that. Half of them are typed at the body question, where
Alt-Enter and Ctrl-V Ctrl-J put a line break in and so does one in a paste:
later lines start a row of their own at column 0. Their answer is the
model's, which the other sequences check against readline; the body must be
committed with each line's end trimmed, as git keeps it.

The emulator (--emulator) is tmux, widths from the C library's wcwidth, or
xterm.js as VS Code's terminal runs it: headless, in node (xterm/driver.js),
with Unicode 11 widths, which the script asks xterm.js for. The program then
runs on a pty of this script's; xterm.js gets its output and sends it the
keys (cursor keys by the terminal's DECCKM mode, Backspace as DEL, Alt as ESC
first) and its replies to queries; a resize is xterm.js's (it reflows) and
then the pty's. tools/deps test installs node and xterm.js (npm ci in
xterm/).

Usage:
  screen_random.py --program PATH [--emulator tmux|xterm] [--seed N] [--count N]
                   [--jobs N] [--ascii] [--without KEY,...] [--widths A-B]
                   [--resizes SHARE] [--extras SHARE] [--once] [--shrink N] [--verbose]
      random sequences (the ctest tests run a fixed seed and a small count;
      for a long run: --seed $RANDOM --count 2000 --jobs 2)
  screen_random.py --program PATH [--emulator tmux|xterm] --cases
      the fixed cases: keys, width, committed answer and screen, exact
  screen_random.py --program PATH [--emulator tmux|xterm] --keys JSON --width N
      one sequence, as printed with a failure, run again

--ascii, --without, --widths and --resizes narrow the sequences, to try the
test itself on what a build draws right (--ascii --widths 31-100 --resizes 0
--without C-y,M-BSpace on a build whose editor is libedit's). A failure is
shrunk (keys dropped while it still fails) for the first --shrink failures,
then printed with the width, the keys, the expected and the actual screen.
The exit status is 1 when any sequence failed, or when the model of
readline's keys (which places the cursor) and readline itself disagree.
--once also fails a screen where the question shows more than once, an old
drawing left above the new one after a resize; the rows above the question
are not checked otherwise, and a wide character moved on at the margin
still leaves one in both emulators (`ｒ庚毣R` at 37 columns, then 67).

Speed, on two shared cores: in tmux, about 130 sequences a minute that pass
with one job, 170 with --jobs 2 (2,000 in about 12 to 15 minutes); in
xterm.js, whose screen is read without starting a process, 370 to 600 with
one job and 650 to 940 with --jobs 2, where tmux ran 235 and 440 at the same
time. A failing sequence costs three seconds more, the wait for its screen
to settle: a screen that has not passed is given that long unchanged, with
nothing left to read, before it counts as the program's last word, so that a
loaded machine (the program or the emulator kept waiting for a while) does
not fail a sequence that a quiet one passes.

The tmux server has a socket of its own in a temporary directory and is the
only one this script ends; with xterm.js, the node process and the program's
pty are this script's own too.
"""

import argparse
import copy
import ctypes
import ctypes.util
import fcntl
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

SUBJECT_PROMPT = "对本次提交进行简短描述(必填): "
BODY_PROMPT = "对本次提交进行完整描述(选填): "
TYPE_PROMPT = "选择或输入一个提交类型(必填): "
SCOPE_PROMPT = "说明本次提交的影响范围(必填): "
SCOPE = "x"
HEIGHT = 60
GUIDANCE = re.compile(r"^(标题长度|行长度): [0-9]+/100")

# ---- Character widths: the C library's, as readline and tmux measure them ----

_libc = ctypes.CDLL(None)
_libc.setlocale.restype = ctypes.c_char_p
_libc.setlocale.argtypes = [ctypes.c_int, ctypes.c_char_p]
_libc.wcwidth.argtypes = [ctypes.c_int]
_libc.iswalnum.argtypes = [ctypes.c_uint]
_LC_CTYPE = 0 if sys.platform.startswith("linux") else 2  # FreeBSD: 2
for _name in (b"C.UTF-8", b"C.utf8", b"en_US.UTF-8"):
    if _libc.setlocale(_LC_CTYPE, _name):
        break
else:
    sys.exit("no UTF-8 locale for wcwidth")

_widths = {}


def width(c):
    w = _widths.get(c)
    if w is None:
        w = _widths[c] = _libc.wcwidth(ord(c))
    return w


def is_word(c):
    return _libc.iswalnum(ord(c)) != 0


# ---- Characters the user sees: extended grapheme clusters, as utf8proc has them ----


def _load_utf8proc():
    for name in (ctypes.util.find_library("utf8proc"), "libutf8proc.so.2", "libutf8proc.so"):
        if not name:
            continue
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        lib.utf8proc_grapheme_break_stateful.restype = ctypes.c_bool
        lib.utf8proc_grapheme_break_stateful.argtypes = [ctypes.c_int32, ctypes.c_int32,
                                                         ctypes.POINTER(ctypes.c_int32)]
        return lib
    sys.exit("utf8proc is not installed (tools/deps installs it)")


_utf8proc = _load_utf8proc()


def boundaries(text):
    """Where the characters the user sees begin, and the end."""
    out = [0]
    state = ctypes.c_int32(0)
    for i in range(1, len(text)):
        if _utf8proc.utf8proc_grapheme_break_stateful(ord(text[i - 1]), ord(text[i]), ctypes.byref(state)):
            out.append(i)
            state = ctypes.c_int32(0)
    if text:
        out.append(len(text))
    return out


def boundary_at_or_before(text, p):
    return max(b for b in boundaries(text) if b <= p)


# The characters whose width terminals disagree on, and jamo: typed as
# clusters, for which the editor goes by cluster where readline goes by code
# point. Each is typed code point by code point.
CLUSTERS = [
    "\U0001F1E8\U0001F1F3", "\U0001F1EF\U0001F1F5", "\U0001F1FA\U0001F1F8",  # flags
    "\U0001F44D\U0001F3FD", "\U0001F44B\U0001F3FB", "\U0001F64B\U0001F3FF",  # skin tones
    "\U0001F468\u200d\U0001F469\u200d\U0001F467", "\U0001F469\u200d\U0001F4BB",  # joined
    "\U0001F9D1\u200d\U0001F91D\u200d\U0001F9D1", "\U0001F469\U0001F3FD\u200d\U0001F4BB",
    "\U0001F3F3\ufe0f\u200d\U0001F308",
    "\U0001F468\u200d\U0001F469\u200d\U0001F467\u200d\U0001F466",  # more than a tmux cell holds
    "\u267b\ufe0f", "\u26a1\ufe0f", "\u2764\ufe0f", "\u2714\ufe0f",  # variation selectors
    "#\ufe0f\u20e3",  # a keycap
    "\u1112\u1161\u11ab", "\u1100\u1173\u11af", "\u1109\u1165",  # Hangul in jamo
    "\U0001F1E8",  # a regional indicator alone
]


# The program's White_Space, which it trims from both ends of an answer.
def is_space(c):
    cp = ord(c)
    return (0x09 <= cp <= 0x0D or cp in (0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000)
            or 0x2000 <= cp <= 0x200A)


def trim(text):
    begin, end = 0, len(text)
    while begin < end and is_space(text[begin]):
        begin += 1
    while end > begin and is_space(text[end - 1]):
        end -= 1
    return text[begin:end]


def trim_end(text):
    end = len(text)
    while end > 0 and is_space(text[end - 1]):
        end -= 1
    return text[:end]


# ---- Layout ----


class Layout:
    """Text laid out from column 0 at a width, each code point moving the
    cursor on as far as advances (the emulator's) has it: rows, and where each
    code point starts. A code point of no width joins the cell before it; one
    that does not fit in what is left of a row starts the next. A character
    (a cluster) of several cells is not parted: where it does not fit, it
    starts the next row whole, the columns it leaves filled with spaces.

    The program's own layout (LayOut in src/terminal/screen.cc) does the same,
    and this is a second one on purpose: written apart from it, from what the
    terminal does, so that a mistake in either shows as a difference rather
    than passing in both. Keep it independent: never port the program's code
    here, nor call into it."""

    def __init__(self, text, columns, advances):
        self.columns = columns
        self.rows = [""]
        self.starts = []  # (row, column) of each code point
        self.full = []  # for each row but the last: whether it ran to the margin
        col = 0
        ws = advances(text)
        starts = boundaries(text)
        cluster_of = {}
        for a, b in zip(starts, starts[1:]):
            for i in range(a, b):
                cluster_of[i] = (a, b)
        for i, (c, w) in enumerate(zip(text, ws)):
            a, b = cluster_of[i]
            cells = [x for x in ws[a:b] if x]
            if i == a and len(cells) > 1 and sum(cells) <= columns and col + sum(cells) > columns and col > 0:
                self.rows[-1] += " " * (columns - col)
                col = columns
            if w is None:  # drawn, but not kept in a cell
                self.starts.append(None)
                continue
            if c == "\n":  # a line break: the next line starts a row of its own
                self.starts.append((len(self.rows) - 1, col) if col < columns else (len(self.rows), 0))
                self.full.append(False)
                self.rows.append("")
                col = 0
                continue
            if w <= 0:
                self.starts.append(None)
                self.rows[-1] += c
                continue
            if col + w > columns:
                self.full.append(col == columns)
                self.rows.append("")
                col = 0
            self.starts.append((len(self.rows) - 1, col))
            self.rows[-1] += c
            col += w
        self.end = (len(self.rows) - 1, col)  # just after the last character

    def cursor_places(self, index):
        """Where the cursor may stand before character index (or at the end):
        the start of that character, or, when that is the start of a row
        after a full one, the margin of the full row (a terminal's pending
        wrap)."""
        row, col = self.end if index >= len(self.starts) else self.starts[index]
        if col >= self.columns:  # at the end, the last row full
            return [(row + 1, 0), (row, col)]
        places = [(row, col)]
        if col == 0 and row > 0 and self.full[row - 1]:
            places.append((row - 1, self.columns))
        return places


# ---- Keys ----

NAMED_KEYS = ["Left", "Right", "Home", "End", "BSpace", "DC", "C-b", "C-f", "C-a", "C-e", "C-d",
              "C-k", "C-u", "C-w", "C-y", "M-BSpace"]
KILLS = {"C-k", "C-u", "C-w", "M-BSpace"}
# The editor's own keys, which readline has not; "C-v C-j" is two keys.
EXTRA_KEYS = ["Tab", "M-Enter", "C-v C-j"]
LINE_BREAKS = {"M-Enter", "C-v C-j"}
# The first key of a sequence typed at the body question.
AT_BODY = "at-body"


def is_paste(key):
    return key.startswith("paste:")


def at_body(keys):
    return bool(keys) and keys[0] == AT_BODY


def readline_has(keys):
    """Whether readline is the oracle: none of the editor's own keys, and
    readline makes of the keys what the editor does, which going by code
    point rather than by cluster can change."""
    if any(k == AT_BODY or k in EXTRA_KEYS or is_paste(k) for k in keys):
        return False
    ours, readline = simulate(keys), simulate(keys, Readline)
    return ours is not None and readline is not None and ours.text() == readline.text()


def as_typed(text, multiline):
    """A paste as the editor types it: a line break (CR LF, LF or CR) a line
    feed where the answer may have several lines, else a space; a tab a
    space; other control characters left out."""
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    out = []
    for c in text:
        if c == "\n":
            out.append("\n" if multiline else " ")
        elif c == "\t":
            out.append(" ")
        elif ord(c) >= 0x20 and not 0x7F <= ord(c) < 0xA0:
            out.append(c)
    return "".join(out)


def committed_body(text):
    """The body as git keeps it: each line's white space at its end and blank
    lines at either end dropped (the program), runs of blank lines made one
    (git)."""
    lines = trim("\n".join(trim_end(line) for line in text.split("\n"))).split("\n")
    out = []
    for line in lines:
        if line or (out and out[-1]):
            out.append(line)
    return "\n".join(out)


def is_resize(key):
    return key.startswith("resize:")


def resize_widths(key):
    """The widths of a run of resizes, resize:W1,W2,..., made 50 ms apart."""
    return [int(w) for w in key[len("resize:"):].lstrip("!").split(",")]


def resize_at_once(key):
    """A run spelled resize:!W1,... starts as soon as the keys before it are
    sent, not once the screen shows them: while the program may still be
    asking the terminal how it draws what they typed."""
    return key.startswith("resize:!")


def is_text(key):
    return len(key) == 1


def show_text(text):
    return "".join(c if width(c) > 0 else "\\u%04X" % ord(c) for c in text)


def show_keys(keys):
    """Keys as a person would read them: text in backquotes, combining marks
    and control characters as \\uXXXX."""
    out, run = [], ""
    for key in keys + [None]:
        if key is not None and is_text(key):
            run += show_text(key)
            continue
        if run:
            out.append("`%s`" % run)
            run = ""
        if key is None:
            continue
        if key == AT_BODY:
            out.append("(at the body)")
        elif is_paste(key):
            out.append("(paste `%s`)" % show_text(key[len("paste:"):]))
        else:
            out.append("(%s)" % key if is_resize(key) else key)
    return " ".join(out)


def cells(c):
    """A character's width for moving over it; a line break is one."""
    return 1 if c == "\n" else width(c)


class Readline:
    """What GNU readline's emacs keys do to the line and its point, for the
    keys used here; checked against readline itself on every sequence that
    has only readline's keys. The editor's own keys (EXTRA_KEYS, pastes) do
    what its manual says; multiline: at the body question, where a line
    break goes in as a line feed."""

    def __init__(self, multiline=False):
        self.multiline = multiline
        self.line = []
        self.point = 0
        self.kill = None  # the last kill, or None
        self.killing = False  # the last key killed

    def _before(self, p):
        # The start of the last character of width before p (0 if none).
        prev = 0
        for i in range(p):
            if cells(self.line[i]) > 0:
                prev = i
        return prev

    def _after(self, p):
        # Past the next character of width and the marks that follow it.
        n = len(self.line)
        while p < n:
            w = cells(self.line[p])
            p += 1
            if w != 0:
                break
        while p < n and cells(self.line[p]) == 0:
            p += 1
        return p

    def _space_word_start(self, p):
        # Back over white space, then over what is not; a line break ends a
        # word too.
        q = p
        while q > 0 and self.line[q - 1] in " \t\n":
            q -= 1
        while q > 0 and self.line[q - 1] not in " \t\n":
            q -= 1
        return q

    def well_formed(self):
        """No line begins with a combining mark: it would join no cell."""
        return all(width(c) != 0 for i, c in enumerate(self.line) if i == 0 or self.line[i - 1] == "\n")

    def _kill(self, a, b, append):
        killing = self.killing
        self.killing = False
        if a == b:  # nothing to kill: the chain of kills ends
            return
        text = "".join(self.line[a:b])
        del self.line[a:b]
        self.point = a
        if killing and self.kill is not None:
            self.kill = self.kill + text if append else text + self.kill
        else:
            self.kill = text
        self.killing = True

    def valid(self, key):
        """Whether the key may be typed now: no end of input, no yank of
        nothing, no line beginning with a combining mark."""
        if key == "C-d":
            return bool(self.line)
        if key == "C-y":
            return self.kill is not None
        if is_text(key) and width(key) == 0:
            return self.point > 0 and self.line[self.point - 1] != "\n"
        return True

    def press(self, key):
        line, p = self.line, self.point
        if is_resize(key):
            return
        if key in KILLS:
            if key == "C-k":
                self._kill(p, len(line), True)
            elif key == "C-u":
                self._kill(0, p, False)
            elif key == "C-w":
                self._kill(self._space_word_start(p), p, False)
            else:  # M-BSpace: back over non-word, then word characters
                q = p
                if q > 0 and not is_word(line[self._before(q)]):
                    while q > 0:
                        b = self._before(q)
                        if is_word(line[b]):
                            break
                        q = b
                while q > 0:
                    b = self._before(q)
                    if not is_word(line[b]):
                        break
                    q = b
                self._kill(q, p, False)
            return
        self.killing = False
        if is_text(key):
            line.insert(p, key)
            self.point += 1
        elif key in LINE_BREAKS:
            if self.multiline:
                line.insert(p, "\n")
                self.point += 1
        elif key == "Tab":
            pass  # nothing to complete: nothing typed
        elif is_paste(key):
            text = as_typed(key[len("paste:"):], self.multiline)
            line[p:p] = list(text)
            self.point += len(text)
        elif key in ("Left", "C-b"):
            self.point = self._before(p)
        elif key in ("Right", "C-f"):
            self.point = self._after(p)
        elif key in ("Home", "C-a"):
            self.point = 0
        elif key in ("End", "C-e"):
            self.point = len(line)
        elif key == "BSpace":
            if p > 0:
                b = self._before(p)
                del line[b:p]
                self.point = b
        elif key in ("DC", "C-d"):
            if p < len(line):
                del line[p:self._after(p)]
        elif key == "C-y":
            if self.kill is not None:
                line[p:p] = list(self.kill)
                self.point += len(self.kill)
        else:
            raise ValueError("no key " + key)

    def text(self):
        return "".join(self.line)


class Editor(Readline):
    """What the editor's keys do: readline's, but over the characters the user
    sees (clusters), where readline goes by code point: a flag, an emoji with
    its skin tone or joined to others, a syllable in jamo, a letter with its
    marks, each is one. A character is white space for Ctrl-W by its first
    code point."""

    def _before(self, p):
        return max([b for b in boundaries(self.text()) if b < p], default=0)

    def _after(self, p):
        text = self.text()
        return min([b for b in boundaries(text) if b > p], default=len(text))

    def _space_word_start(self, p):
        space = lambda q: self.line[self._before(q)] in " \t\n"
        q = p
        while q > 0 and space(q):
            q = self._before(q)
        while q > 0 and not space(q):
            q = self._before(q)
        return q


def simulate(keys, model_class=None):
    """The model after the keys (the editor's, or readline's), or None when
    the keys are not a sequence this test types (see Readline.valid)."""
    model = (model_class or Editor)(at_body(keys))
    for key in keys[1:] if at_body(keys) else keys:
        if not model.valid(key):
            return None
        model.press(key)
        if not model.well_formed():
            return None
    if not trim(model.text()):
        return None  # an empty answer is asked for again
    return model


# ---- Random sequences ----

CJK = "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年核心模块修复交面空三八六九四五"


def random_char(rng, ascii_only):
    kind = rng.random()
    if ascii_only or kind < 0.35:
        return chr(rng.randrange(0x20, 0x7F))
    if kind < 0.62:
        return rng.choice(CJK) if rng.random() < 0.5 else chr(rng.randrange(0x4E00, 0x9FA6))
    if kind < 0.78:
        return chr(rng.randrange(0xFF01, 0xFF5F))
    if kind < 0.9:
        return chr(rng.randrange(0x1F600, 0x1F650))
    return chr(rng.randrange(0x300, 0x370))


WIDTHS = [20, 21, 23, 25, 29, 31, 33, 37, 40, 41, 47, 53, 57, 60, 67, 80, 100]


def random_paste(rng, ascii_only):
    """Text as a person pastes it: characters, line feeds, a tab, now and
    then another control character."""
    out = []
    for _ in range(rng.randint(1, 30)):
        kind = rng.random()
        if kind < 0.1:
            out.append("\n")
        elif kind < 0.13:
            out.append(rng.choice("\t\x01\x07\x7f"))
        else:
            out.append(random_char(rng, ascii_only))
    return "paste:" + "".join(out)


def random_sequence(rng, ascii_only, named_keys, widths=WIDTHS, resizes=0.25, extras=0.0):
    columns = rng.choice(widths)
    count = rng.randint(3, 70)
    own = rng.random() < extras  # the editor's own keys too
    body = own and rng.random() < 0.5
    keys = [AT_BODY] if body else []
    model = Editor(body)
    while len(keys) < count:
        kind = rng.random()
        if kind < 0.5:
            candidates = [random_char(rng, ascii_only) for _ in range(rng.randint(1, 6))]
        elif kind < 0.55:
            candidates = [] if ascii_only else list(rng.choice(CLUSTERS))
        elif own and kind < 0.62:
            candidates = [random_paste(rng, ascii_only)]
        elif own and kind < 0.72:
            candidates = [rng.choice(EXTRA_KEYS)]
        else:
            candidates = [rng.choice(named_keys)]
        for key in candidates:
            if model.valid(key):
                before = copy.deepcopy(model)
                model.press(key)
                if not model.well_formed():
                    model = before  # never a line that begins with a mark
                    continue
                keys.append(key)
    if not trim(model.text()):
        keys.append("z")
    if rng.random() < resizes:
        # A run of sizes, as a window dragged narrower and wider.
        sizes = []
        for _ in range(rng.choice([1, 1, 2, 3, 5, 10])):
            sizes.append(rng.choice([w for w in widths if not sizes or w != sizes[-1]] or widths))
        keys.insert(rng.randint(2 if body else 1, len(keys)), "resize:" + ",".join(map(str, sizes)))
    assert simulate(keys) is not None
    return columns, keys


# ---- tmux ----


class Tmux:
    def __init__(self, socket):
        self.socket = socket

    def run(self, *args, check=True):
        done = subprocess.run(["tmux", "-u", "-S", self.socket] + list(args), capture_output=True)
        if check and done.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args[:3]), done.stderr.decode(errors="replace")))
        return done.stdout.decode("utf-8", errors="replace")

    def snapshot(self, target):
        """The rows (trailing blanks removed) and the cursor (x, y)."""
        out = self.run("capture-pane", "-p", "-t", target, ";",
                       "display-message", "-p", "-t", target, "#{cursor_x} #{cursor_y}")
        parts = out.split("\n")
        x, y = parts[-2].split()
        return [row.rstrip(" ") for row in parts[:-2]], (int(x), int(y))

    def type_keys(self, target, keys):
        """All the keys in one tmux command list."""
        args, run = [], ""

        def flush_text():
            nonlocal run
            if run:
                # An argument ending in ";" would end the command: escaped.
                text = run[:-1] + "\\;" if run.endswith(";") else run
                args.extend(["send-keys", "-t", target, "-l", "--", text, ";"])
                run = ""

        for key in keys:
            if is_text(key):
                run += key
            elif is_paste(key):
                # As a terminal pastes: line feeds as CR, marked as a paste
                # when the program asked for that.
                flush_text()
                data = key[len("paste:"):]
                data = data[:-1] + "\\;" if data.endswith(";") else data
                args.extend(["set-buffer", "-b", "paste", "--", data, ";",
                             "paste-buffer", "-p", "-d", "-b", "paste", "-t", target, ";"])
            else:
                flush_text()
                for part in key.split(" "):
                    args.extend(["send-keys", "-t", target, part, ";"])
        flush_text()
        if args:
            self.run(*args[:-1])


def input_pending(tty_fd):
    """Bytes typed into the pane that no program has read yet."""
    buf = fcntl.ioctl(tty_fd, termios.FIONREAD, struct.pack("i", 0))
    return struct.unpack("i", buf)[0]


# ---- The emulator the program runs in ----


TMUX_CELL_BYTES = 21  # tmux 3.3a's UTF8_SIZE


class TmuxEmulator:
    """The program in a session of the worker's tmux server. Every emulator
    has these: start, type_keys, resize, clear, snapshot, input_pending,
    width and stop."""

    TERM = "screen"

    def __init__(self, tmux, target, named=True):
        self.tmux, self.target = tmux, target
        self.tty_fd = None
        # Whether the program has the variable by which tmux names itself to
        # what runs in its panes, as it does: the program then knows from the
        # start how tmux rewraps; without it, from the first resize.
        self.named = named

    def start(self, argv, env, columns, rows):
        if self.named:
            env = dict(env, TMUX=self.tmux.run("display-message", "-p", "#{socket_path},#{pid},0").strip())
        envs = ["%s=%s" % kv for kv in env.items()]
        self.tmux.run("new-session", "-d", "-s", self.target, "-x", str(columns), "-y", str(rows),
                      "env", "-i", *envs, *argv)
        tty = self.tmux.run("display-message", "-p", "-t", self.target, "#{pane_tty}").strip()
        self.tty_fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)

    def type_keys(self, keys):
        self.tmux.type_keys(self.target, keys)

    def resize(self, columns, rows):
        self.tmux.run("resize-window", "-t", self.target, "-x", str(columns), "-y", str(rows))

    def clear(self, columns, rows):
        """A blank screen at this size, with no scrollback and modes reset."""
        self.tmux.run("resize-window", "-t", self.target, "-x", str(columns), "-y", str(rows), ";",
                      "send-keys", "-R", "-t", self.target, ";", "clear-history", "-t", self.target)

    def snapshot(self):
        rows, cursor = self.tmux.snapshot(self.target)
        return self.shown(rows), cursor

    @staticmethod
    def shown(rows):
        """What the rows show: tmux keeps a zero width joiner where it likes
        (before its emoji, or nowhere after another joiner), and no one sees
        it, so rows are compared without them."""
        return [row.replace("\u200d", "") for row in rows]

    def input_pending(self):
        return input_pending(self.tty_fd)

    def apart_problem(self, rows):
        """Where tmux knows itself named, the guidance row is a line of its
        own: what its joined capture (and a line's selection) reads apart
        from the answer."""
        if not self.named:
            return None
        guidance = [row for row in rows if GUIDANCE.match(row)]
        if not guidance:
            return None
        lines = self.shown([line.rstrip(" ") for line in self.tmux.run(
            "capture-pane", "-p", "-J", "-t", self.target).split("\n")])
        if guidance[0] not in lines:
            return "the guidance row is wrapped into the answer's line"
        return None

    @staticmethod
    def width(c):
        return width(c)

    @staticmethod
    def advances(text):
        """The C library's widths, but tmux joins an emoji that follows a zero
        width joiner in a character to the cell before: a family of three is
        two columns wide."""
        starts = set(boundaries(text))
        # A joiner that ends a character (one half typed) waits for what
        # follows and is in no cell: None.
        ws = [None if c == "\u200d" and i + 1 in starts else
              0 if i > 0 and text[i - 1] == "\u200d" and i not in starts else width(c)
              for i, c in enumerate(text)]
        # A cell holds 21 bytes of UTF-8 at most: what would join it beyond
        # that (a mark, or the fourth emoji of a family) is dropped.
        size = 0
        for i, c in enumerate(text):
            if ws[i] is None:
                continue
            if c == "\n":  # no cell's: the next line starts afresh
                size = 0
                continue
            n = len(c.encode())
            if ws[i] > 0 or size == 0:
                size = n
            elif size + n <= TMUX_CELL_BYTES:
                size += n
            else:
                ws[i] = None
        return ws

    def stop(self):
        if self.tty_fd is not None:
            os.close(self.tty_fd)  # the session ends with the worker's tmux server


XTERM_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xterm")


class XtermEmulator:
    """The program on a pty of its own, the pty's master held by a node
    process that runs a headless xterm.js terminal (xterm/driver.js): the
    output goes to the terminal, what the terminal sends back goes to the
    pty. The terminal is set up, and keys and resizes are made, as VS Code's
    terminal does it."""

    TERM = "xterm-256color"
    ENV = {"COLORTERM": "truecolor", "TERM_PROGRAM": "vscode"}

    def __init__(self):
        self.master = self.slave = self.loop = self.node = None
        self.lock = threading.Lock()
        self.widths = {}

    @staticmethod
    def missing():
        """Why this emulator cannot run here, or None."""
        if shutil.which("node") is None:
            return "node is not installed (tools/deps test installs it)"
        if not os.path.isdir(os.path.join(XTERM_DIR, "node_modules", "@xterm", "headless")):
            return "no xterm.js in %s (tools/deps test runs npm ci there)" % XTERM_DIR
        return None

    def start(self, argv, env, columns, rows):
        self.master, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[0] |= getattr(termios, "IUTF8", 0)  # as VS Code's pty host sets it
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self._set_size(columns, rows)
        self.node = subprocess.Popen(["node", os.path.join(XTERM_DIR, "driver.js"), str(self.master),
                                      str(columns), str(rows)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, pass_fds=(self.master,))

        def controlling_tty():  # the loop leads a session whose terminal is the pty
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.loop = subprocess.Popen(argv, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                     env=dict(env, **self.ENV), preexec_fn=controlling_tty)
        self.widths_of(SUBJECT_PROMPT + TYPE_PROMPT + SCOPE_PROMPT)

    def _request(self, **request):
        with self.lock:
            self.node.stdin.write((json.dumps(request) + "\n").encode())
            self.node.stdin.flush()
            line = self.node.stdout.readline()
        if not line:
            raise RuntimeError("xterm.js's driver has ended (status %s)" % self.node.poll())
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("xterm.js's driver: " + answer["error"])
        return answer

    def _set_size(self, columns, rows):
        # The kernel sends SIGWINCH to the pty's foreground process group.
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def type_keys(self, keys):
        run = []
        for key in list(keys) + [None]:
            if key is not None and not is_paste(key):
                run.extend(key.split(" ") if key in LINE_BREAKS else [key])
                continue
            if run:
                self._request(op="keys", keys=run)
                run = []
            if key is not None:
                self._request(op="paste", text=key[len("paste:"):])

    def resize(self, columns, rows):
        """The terminal first (it reflows its rows), then the pty."""
        self._request(op="resize", columns=columns, rows=rows)
        self._set_size(columns, rows)

    def clear(self, columns, rows):
        self._request(op="resize", columns=columns, rows=rows)
        self._set_size(columns, rows)
        # The last run's output can still be on its way through the pty
        # (the kernel passes it on in its own time): reset again until the
        # screen stays blank.
        end = time.monotonic() + 5
        while True:
            self._request(op="reset")
            time.sleep(0.03)
            if not any(self.snapshot()[0]) or time.monotonic() > end:
                return

    def snapshot(self):
        answer = self._request(op="screen")
        return [row.rstrip(" ") for row in answer["rows"]], tuple(answer["cursor"])

    @staticmethod
    def shown(rows):
        return rows

    def input_pending(self):
        return input_pending(self.slave)

    @staticmethod
    def apart_problem(rows):
        """xterm.js moves the cursor when it rewraps a line below it: what
        is under the answer stays wrapped into its line."""
        return None

    def widths_of(self, text):
        """Asks xterm.js for the widths of the characters it has not measured."""
        new = "".join(sorted(set(c for c in text if c not in self.widths)))
        if new:
            self.widths.update(zip(new, self._request(op="widths", text=new)["widths"]))

    def width(self, c):
        if c not in self.widths:
            self.widths_of(c)
        return self.widths[c]

    def advances(self, text):
        """Each code point's own width: xterm.js draws joined emoji one after
        the other, a family of three six columns wide."""
        self.widths_of(text)
        return [self.widths[c] for c in text]

    def stop(self):
        # The driver first, so that closing the master hangs the pty up.
        if self.node is not None:
            self.node.stdin.close()
            try:
                self.node.wait(5)
            except subprocess.TimeoutExpired:
                self.node.kill()
                self.node.wait()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        if self.loop is not None:
            try:
                self.loop.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.loop.pid, signal.SIGHUP)
                self.loop.wait()


def wait_file(path, deadline):
    end = time.monotonic() + deadline
    while not os.path.exists(path):
        if time.monotonic() > end:
            raise TimeoutError("waited %ss for %s" % (deadline, os.path.basename(path)))
        time.sleep(0.005)
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return f.read()


def tell(fifo, word, deadline=30):
    """Writes a line to a pane's driver loop once it waits for one."""
    end = time.monotonic() + deadline
    while True:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:  # no reader yet
            if time.monotonic() > end:
                raise TimeoutError("the loop at %s does not read" % fifo)
            time.sleep(0.005)
    try:
        os.write(fd, (word + "\n").encode())
    finally:
        os.close(fd)


# ---- Checking a screen ----


def screen_problem(rows, cursor, prompt_row, expected, cursor_places):
    """What is wrong with the screen, or None."""
    got = rows[prompt_row:prompt_row + len(expected)]
    if got != expected:
        return "the rows of the prompt and answer differ"
    below = rows[prompt_row + len(expected):]
    guidance = [i for i, row in enumerate(below) if GUIDANCE.match(row)]
    if len(guidance) > 1 or (guidance and guidance[0] > 1):
        return "a guidance row where none may be"
    for i, row in enumerate(below):
        if row and i not in guidance:
            return "row %d below the answer is not blank" % (i + 1)
    if cursor_places is not None:
        places = [(x, prompt_row + y) for (y, x) in cursor_places]
        if cursor not in places:
            return "the cursor is at %s, not %s" % (cursor, " or ".join(map(str, places)))
    return None


def answered_rows(columns, advances, body):
    """The rows the questions answered before show as the terminal rewraps
    them: each prompt with its answer, and the blank line after it."""
    rows = []
    answered = [(TYPE_PROMPT, "1"), (SCOPE_PROMPT, SCOPE)] + ([(SUBJECT_PROMPT, "s")] if body else [])
    for prompt, answer in answered:
        rows += [r.rstrip(" ") for r in Layout(prompt + answer, columns, advances).rows] + [""]
    return rows


def above_problem(rows, prompt_row, above):
    """Whether the rows above the question, as far as they are on the screen,
    are the questions answered before: nothing of them erased or drawn over."""
    shown = rows[max(0, prompt_row - len(above)):prompt_row]
    if shown != above[len(above) - len(shown):]:
        return "the questions answered above differ"
    return None


def prompt_rows_at(rows, prompt_rows):
    """The rows that begin as the prompt's first row does (and are followed
    by one that begins as its second)."""
    first = prompt_rows[0]
    return [i for i, row in enumerate(rows) if row.startswith(first) and
            (len(prompt_rows) == 1 or rows[i + 1:i + 2] and rows[i + 1].startswith(prompt_rows[1][:1]))]


def find_prompt(rows, prompt_rows, hint):
    """The row where the prompt starts: the last row that begins as the
    prompt's first row does, else the row it was at before."""
    found = prompt_rows_at(rows, prompt_rows)
    return found[-1] if found else hint


class Failure(Exception):
    pass


class Outcome:
    def __init__(self):
        self.problem = None  # a screen or answer that is wrong
        self.model_disagrees = None  # the model and readline differ
        self.detail = ""


# ---- One worker: a program session and a readline session ----

# The loops in the two panes: each waits for a run's number on its fifo
# (held open for reading and writing, so that the wait can time out), and
# ends once this script has gone, however it went, so that the tmux server
# ends too. Arguments: the fifo, this script's process, the worker's
# directory, and for the program the repository.
PROGRAM_LOOP = r"""
trap : INT
exec 3<>"$1"
cd "$4" || exit 1
while kill -0 "$2" 2>/dev/null; do
  IFS= read -r -t 2 n <&3 || continue
  echo "$n" > file && git add file && git cmsg
  echo "$?" > "$3/status.tmp" && mv "$3/status.tmp" "$3/status.$n"
done
"""

READLINE_LOOP = r"""
trap : INT
exec 3<>"$1"
while kill -0 "$2" 2>/dev/null; do
  IFS= read -r -t 2 n <&3 || continue
  printf '\033[H\033[2J'
  bash --norc --noprofile -c 'IFS= read -e -r -p "> " x; printf "%s" "$x" > "$1.tmp"; mv "$1.tmp" "$1"' \
    _ "$3/answer.$n"
done
"""


class Worker:
    def __init__(self, scratch, index, bindir, emulator, once=False):
        self.once = once
        self.dir = os.path.join(scratch, "w%d" % index)
        os.makedirs(self.dir)
        self.tmux = Tmux(os.path.join(self.dir, "tmux.sock"))
        self.n = 0
        home = os.path.join(self.dir, "home")
        repo = os.path.join(self.dir, "repo")
        os.makedirs(home)
        self.repo = repo
        self.env = {
            "HOME": home, "PATH": bindir + os.pathsep + os.environ["PATH"], "GIT_CONFIG_NOSYSTEM": "1",
            "XDG_CONFIG_HOME": os.path.join(home, ".config"), "TERM": "screen", "LANG": "C.UTF-8",
            "INPUTRC": "/dev/null",
        }
        git = lambda *a: subprocess.run(["git", "-C", repo] + list(a), env=self.env, check=True,
                                        capture_output=True)
        subprocess.run(["git", "init", "-q", repo], env=self.env, check=True)
        git("config", "user.name", "tester")
        git("config", "user.email", "tester@example.org")
        self.git = git
        with open(os.path.join(repo, "file"), "w") as f:
            f.write("start\n")
        git("add", "file")
        git("commit", "-qm", "chore(test): start")
        for name, text in (("program.sh", PROGRAM_LOOP), ("readline.sh", READLINE_LOOP)):
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
        self.program_fifo = os.path.join(self.dir, "program.fifo")
        self.readline_fifo = os.path.join(self.dir, "readline.fifo")
        os.mkfifo(self.program_fifo)
        os.mkfifo(self.readline_fifo)
        envs = ["%s=%s" % kv for kv in self.env.items()]
        # readline always in tmux; the program in the emulator under test.
        self.tmux.run("-f", "/dev/null", "new-session", "-d", "-s", "readline", "-x", "200", "-y", "10",
                      "env", "-i", *envs, "bash", "--norc", "--noprofile",
                      os.path.join(self.dir, "readline.sh"), self.readline_fifo, str(os.getpid()), self.dir)
        tty = self.tmux.run("display-message", "-p", "-t", "readline", "#{pane_tty}").strip()
        self.readline_tty = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.term = XtermEmulator() if emulator == "xterm" else TmuxEmulator(self.tmux, "program",
                                                                              named=index % 2 == 0)
        self.term.start(["bash", "--norc", "--noprofile", os.path.join(self.dir, "program.sh"), self.program_fifo,
                         str(os.getpid()), self.dir, repo],
                        dict(self.env, TERM=self.term.TERM), 80, HEIGHT)

    def close(self):
        self.term.stop()
        os.close(self.readline_tty)
        self.tmux.run("kill-server", check=False)

    # -- waiting --

    def await_screen(self, what, test, deadline=20):
        end = time.monotonic() + deadline
        while True:
            rows, cursor = self.term.snapshot()
            if test(rows, cursor):
                return rows, cursor
            if time.monotonic() > end:
                raise Failure("waited %ss for %s\n%s" % (deadline, what, "\n".join(rows).rstrip()))
            time.sleep(0.005)

    # How long a screen that fails the check must stay the same, with the keys
    # read, before settle gives up on it: long against any pause a loaded
    # machine makes, since a screen that passes returns at once.
    STILL = 3.0

    def settle(self, check):
        """Polls until the keys typed are read and the screen passes the check
        twice in a row; or, failing that, until it has stayed the same for
        STILL seconds. Returns the last snapshot."""
        last, same_since, passed = None, time.monotonic(), 0
        start = time.monotonic()
        while True:
            snap = self.term.snapshot()
            now = time.monotonic()
            if self.term.input_pending() == 0 and check(*snap) is None:
                passed += 1
                if passed >= 2:
                    return snap
            else:
                passed = 0
            if snap != last:
                last, same_since = snap, now
            elif now - same_since > self.STILL and self.term.input_pending() == 0:
                return snap
            if now - start > 20:
                return snap
            time.sleep(0.005)

    def feed_readline(self, keys):
        """Types the keys for readline as a person would. readline reads text
        typed ahead in one go and takes the key after it as typed ahead too,
        which lets a kill after typing join the kill before the typing; so
        text between two kills is followed by a wait until readline shows
        the line the model has then (the keys may not even have reached its
        terminal when tmux returns), and has read all."""
        self.feed_error = None
        try:
            end = time.monotonic() + 20
            while self.tmux.snapshot("readline") != ([">"] + [""] * 9, (2, 0)):
                if time.monotonic() > end:
                    raise TimeoutError("readline's prompt did not show")
                time.sleep(0.005)
            start = 0
            model = Readline()
            for i in range(1, len(keys) + 1):
                if i == len(keys) or (is_text(keys[i - 1]) and keys[i] in KILLS and
                                      next((k for k in reversed(keys[:i]) if not is_text(k)), None) in KILLS):
                    self.tmux.type_keys("readline", keys[start:i])
                    for key in keys[start:i]:
                        model.press(key)
                    start = i
                    # Blanks left out: readline may pad a row before a wide
                    # character. Where readline and the model part, the run
                    # goes on after a while (long, for a loaded machine) and
                    # the answers tell.
                    shown = ("> " + model.text()).replace(" ", "")
                    until = min(end, time.monotonic() + 10)
                    while i < len(keys) and time.monotonic() < until and \
                            "".join(self.tmux.snapshot("readline")[0]).replace(" ", "") != shown:
                        time.sleep(0.002)
                    while input_pending(self.readline_tty) > 0:
                        if time.monotonic() > end:
                            raise TimeoutError("readline does not read")
                        time.sleep(0.001)
            self.tmux.type_keys("readline", ["Enter"])
        except (TimeoutError, RuntimeError) as e:
            self.feed_error = str(e)

    # -- one sequence --

    def run(self, columns, keys, expected_rows=None):
        """One sequence (see typed); a wait that times out is a failure too,
        after which the program and readline are interrupted so that the next
        sequence starts clean."""
        try:
            return self.typed(columns, keys, expected_rows)
        except (Failure, TimeoutError) as e:
            out = Outcome()
            out.problem = str(e)
            self.term.type_keys(["C-c"])
            self.tmux.type_keys("readline", ["C-c"])
            return out

    def typed(self, columns, keys, expected_rows=None):
        """Types the keys at the subject question, or at the body (at_body),
        and checks the screen and the commit. expected_rows, when given, are
        the rows the screen must show instead of those laid out from the
        answer (readline's, or the model's for the editor's own keys)."""
        out = Outcome()
        self.n += 1
        n = str(self.n)
        answer_file = os.path.join(self.dir, "answer." + n)
        status_file = os.path.join(self.dir, "status." + n)
        body = at_body(keys)
        keys = keys[1:] if body else keys
        question = BODY_PROMPT if body else SUBJECT_PROMPT
        typed = [k for k in keys if not is_resize(k)]
        oracle = readline_has(keys)

        # readline first, in its own session, while the program starts.
        if oracle:
            tell(self.readline_fifo, n)
        # A blank screen first, so that nothing of the last run is taken for
        # this one's.
        self.term.clear(columns, HEIGHT)
        self.await_screen("a blank screen", lambda r, c: not any(r))
        tell(self.program_fifo, n)
        self.feed_error = None
        feeding = threading.Thread(target=self.feed_readline, args=(typed,), daemon=True)
        if oracle:
            feeding.start()

        joined = lambda rows: "".join(rows)
        self.await_screen("the type question", lambda r, c: TYPE_PROMPT.rstrip() in joined(r))
        self.term.type_keys(["1", "Enter"])
        self.await_screen("the scope question", lambda r, c: SCOPE_PROMPT.rstrip() in joined(r))
        self.term.type_keys([SCOPE, "Enter"])
        if body:
            self.await_screen("the subject question", lambda r, c: SUBJECT_PROMPT.rstrip() in joined(r))
            self.term.type_keys(["s", "Enter"])
        width = self.term.advances
        prompt = Layout(question, columns, width)
        prompt_rows = [r.rstrip(" ") for r in prompt.rows]

        def at_prompt(rows, cursor):
            r = find_prompt(rows, prompt_rows, -1)
            return r >= 0 and rows[r:r + len(prompt_rows)] == prompt_rows and \
                cursor in [(x, r + y) for (y, x) in prompt.cursor_places(len(question))]

        rows, _ = self.await_screen("the question", at_prompt)
        prompt_row = find_prompt(rows, prompt_rows, 0)

        model = Editor(body)

        def expectation(text, point, cols):
            laid = Layout(question + text, cols, width)
            # Inside a character (typing can join two), before it.
            places = None if point is None else laid.cursor_places(
                len(question) + boundary_at_or_before(text, point))
            return [r.rstrip(" ") for r in laid.rows], places

        def check_screen(text, point, cols, hint, rows_given=None):
            wanted, places = expectation(text, point, cols)
            if rows_given is not None:
                wanted = rows_given
            wanted = self.term.shown(wanted)
            first = [r.rstrip(" ") for r in Layout(question, cols, width).rows]

            above = self.term.shown(answered_rows(cols, width, body))

            def check(rows, cursor):
                # A drawing started too low leaves the old one above it.
                if self.once and len(prompt_rows_at(rows, first)) > 1:
                    return "the question shows more than once"
                row = find_prompt(rows, first, hint)
                return (screen_problem(rows, cursor, row, wanted, places) or above_problem(rows, row, above)
                        or self.term.apart_problem(rows))

            rows, cursor = self.settle(check)
            row = find_prompt(rows, first, hint)
            problem = check(rows, cursor)
            return problem, rows, cursor, row, wanted, places

        # Up to a resize: the rows are checked after it, as the model has them.
        cut = next((i for i, k in enumerate(keys) if is_resize(k)), None)
        if cut is not None:
            for key in keys[:cut]:
                model.press(key)
            self.term.type_keys(keys[:cut])
            if not resize_at_once(keys[cut]):
                self.settle(lambda rows, cursor: screen_problem(
                    rows, cursor, prompt_row,
                    self.term.shown(expectation(model.text(), model.point, columns)[0]),
                    expectation(model.text(), model.point, columns)[1]))
            sizes = resize_widths(keys[cut])
            for i, columns in enumerate(sizes):
                if i > 0:
                    time.sleep(0.05)
                self.term.resize(columns, HEIGHT)
            problem, rows, cursor, prompt_row, wanted, places = check_screen(
                model.text(), model.point, columns, prompt_row)
            if problem:
                out.problem = "after the resize to %s columns: %s" % (",".join(map(str, sizes)), problem)
                out.detail = self.describe(wanted, places, rows, cursor, prompt_row)
            rest = keys[cut + 1:]
        else:
            rest = keys
        for key in rest:
            model.press(key)
        self.term.type_keys(rest)

        if oracle:
            feeding.join()
            if self.feed_error:
                raise Failure(self.feed_error)
            expected = wait_file(answer_file, 20)
        else:
            expected = model.text()
        point = model.point
        if model.text() != expected:
            out.model_disagrees = "model %r, readline %r" % (model.text(), expected)
            point = None
        if not out.problem:
            problem, rows, cursor, prompt_row, wanted, places = check_screen(
                expected, point, columns, prompt_row, expected_rows)
            if problem:
                out.problem = problem
                out.detail = self.describe(wanted, places, rows, cursor, prompt_row)

        # Enter, and the optional questions left empty.
        self.term.type_keys(["Enter"] * (3 if body else 4))
        status = wait_file(status_file, 20).strip()
        message = self.git("log", "-1", "--format=%B").stdout.decode("utf-8", errors="replace").rstrip("\n")
        if body:
            kept = committed_body(expected)
            want = "feat(%s): s" % SCOPE + ("\n\n" + kept if kept else "")
        else:
            want = "feat(%s): %s" % (SCOPE, trim(expected))
        if status != "0" or message != want:
            answer_problem = "committed %r (status %s), %s answer %r" % (
                message, status, "readline's" if oracle else "the model's", want)
            out.problem = answer_problem + ("; " + out.problem if out.problem else "")
        return out

    @staticmethod
    def describe(wanted, places, rows, cursor, prompt_row):
        shown = rows[:]
        while shown and not shown[-1]:
            shown.pop()
        lines = ["expected (from the prompt's row %d):" % prompt_row]
        lines += ["  |%s" % r for r in wanted]
        if places:
            lines.append("  cursor (x, y) %s" % " or ".join(str((x, prompt_row + y)) for y, x in places))
        lines.append("screen:")
        lines += ["  |%s" % r for r in shown[max(0, prompt_row - 6):]]
        lines.append("  cursor %s" % (cursor,))
        return "\n".join(lines)


# ---- Shrinking ----


def shrink(worker, columns, keys, log):
    """The fewest keys that still fail: chunks of keys dropped, smaller and
    smaller, as long as what is left is a sequence this test types and it
    still fails."""

    def fails(candidate):
        return simulate(candidate) is not None and worker.run(columns, candidate).problem is not None

    chunk = len(keys) // 2
    first = 1 if at_body(keys) else 0  # the question stays
    while chunk >= 1:
        i, dropped = first, False
        while i < len(keys):
            candidate = keys[:i] + keys[i + chunk:]
            if candidate[first:] and fails(candidate):
                keys, dropped = candidate, True
                log("  shrunk to %d keys" % len(keys))
            else:
                i += chunk
        if not dropped:
            chunk //= 2
    return keys


# ---- Fixed cases ----

FAMILY = "\U0001F468\u200d\U0001F469\u200d\U0001F467"  # joined: two columns in tmux, six in xterm.js
FLAG = "\U0001F1E8\U0001F1F3"
DRAGGED = ("The quick brown fox 跳过了 懒狗 and the family " + FAMILY + " with " + FLAG +
           " flags \u267b\ufe0f and \u26a1\ufe0f")

# Keys at the subject question (or the body, at_body), the window's width,
# the answer (readline's, or the model's for the editor's own keys) and the
# rows from the prompt's first (for each emulator, where they differ).
FIXED_CASES = [
    # Each character the user sees is one, to move over, erase and kill.
    (40, ["前"] + list(FLAG) + ["后", "Left", "BSpace"], "前后", ["对本次提交进行简短描述(必填): 前后"]),
    (40, ["家"] + list(FAMILY) + ["BSpace"], "家", ["对本次提交进行简短描述(必填): 家"]),
    (40, ["家"] + list(FAMILY) + list("abc") + ["Left"] * 3, "家" + FAMILY + "abc",
     {"tmux": ["对本次提交进行简短描述(必填): 家" + FAMILY + "abc"],
      "xterm": ["对本次提交进行简短描述(必填): 家" + FAMILY + "ab", "c"]}),
    (40, ["a", "\U0001F44D", "\U0001F3FD", "b", "Left", "Left", "DC"], "ab",
     ["对本次提交进行简短描述(必填): ab"]),
    (40, ["\u267b", "\ufe0f", "\u26a1", "\ufe0f", "Left", "BSpace", "x"], "x\u26a1\ufe0f",
     ["对本次提交进行简短描述(必填): x\u26a1\ufe0f"]),
    (40, ["\u1112", "\u1161", "\u11ab", "\u1100", "\u1173", "\u11af", "Left", "C-d"], "\u1112\u1161\u11ab",
     ["对本次提交进行简短描述(必填): \u1112\u1161\u11ab"]),
    (40, ["e", "\u0301", "x", "Left", "Left", "C-d"], "x", ["对本次提交进行简短描述(必填): x"]),
    (40, list("a ") + list(FLAG) + list(FAMILY) + ["C-w", "C-y", "C-y"], "a " + (FLAG + FAMILY) * 2,
     {"tmux": ["对本次提交进行简短描述(必填): a " + (FLAG + FAMILY) * 2],
      "xterm": ["对本次提交进行简短描述(必填): a " + FLAG + FAMILY, FLAG + FAMILY]}),
    (40, ["x", " ", "y", "\U0001F44D", "\U0001F3FD", "M-BSpace"], "x ", ["对本次提交进行简短描述(必填): x"]),
    # A long answer while the window is dragged narrower and wider, ten sizes
    # 50 ms apart: the questions answered above stay as they were.
    (80, list(DRAGGED) + ["resize:70,60,50,40,30,20,40,60,70,80"], DRAGGED,
     {"tmux": ["对本次提交进行简短描述(必填): The quick brown fox 跳过了 懒狗 and the family " + FAMILY,
               "with " + FLAG + " flags \u267b\ufe0f and \u26a1\ufe0f"],
      "xterm": ["对本次提交进行简短描述(必填): The quick brown fox 跳过了 懒狗 and the family",
                FAMILY + " with " + FLAG + " flags \u267b\ufe0f and \u26a1\ufe0f"]}),
    # A resize while the width of a character just typed is being measured.
    (92, ["\u261d", "\U0001F3FB", "resize:!95"], "\u261d\U0001F3FB",
     ["对本次提交进行简短描述(必填): \u261d\U0001F3FB"]),
    # Line breaks: the first line after the prompt, the others from column 0;
    # a paste's tab a space, its line feed a line break.
    (20, [AT_BODY] + list("ab") + ["M-Enter"] + list("中文") + ["C-v C-j", "paste:x\ty\nz", "Left",
                                                             "Left", "BSpace"], "ab\n中文\nx \nz",
     ["对本次提交进行完整描", "述(选填): ab", "中文", "x", "z"]),
    # At the subject a pasted line feed is a space, and Tab types nothing.
    (60, ["paste:核心\n模块\tx\x01", "Tab", "M-Enter", "C-v C-j", "!"], "核心 模块 x!",
     ["对本次提交进行简短描述(必填): 核心 模块 x!"]),
    (40, ["核", "心", "模", "块", "Home", "C-d", "Right"], "心模块",
     ["对本次提交进行简短描述(必填): 心模块"]),
    (20, list("模空三") + ["Left"] * 3 + ["Ｘ", "Right"], "Ｘ模空三",
     ["对本次提交进行简短描", "述(必填): Ｘ模空三"]),
    (20, list("Ａｂｂ八六中交面") + ["Home"], "Ａｂｂ八六中交面",
     ["对本次提交进行简短描", "述(必填): Ａｂｂ八六", "中交面"]),
    (40, list("的一是不了人我在有他这中大来上国个到说们为子和你地") + ["Home", "A"],
     "A的一是不了人我在有他这中大来上国个到说们为子和你地",
     ["对本次提交进行简短描述(必填): A的一是不",
      "了人我在有他这中大来上国个到说们为子和你",
      "地"]),
    (57, list("一一修五复四交") + ["C-b"] * 3 + list("3九") + ["Left"] + list("核心ｂｂ？心"),
     "一一修五3核心ｂｂ？心九复四交",
     ["对本次提交进行简短描述(必填): 一一修五3核心ｂｂ？心九复四",
      "交"]),
]


def run_cases(worker, emulator):
    failed = 0
    for columns, keys, answer, rows in FIXED_CASES:
        if isinstance(rows, dict):
            rows = rows[emulator]
        out = worker.run(columns, keys, expected_rows=rows)
        question = BODY_PROMPT if at_body(keys) else SUBJECT_PROMPT
        want = Layout(question + answer, columns, worker.term.advances).rows
        if [r.rstrip(" ") for r in want] != rows:
            out.problem = "the case's rows are not the answer laid out: %r" % want
        answer_file = os.path.join(worker.dir, "answer.%d" % worker.n)
        got = open(answer_file, encoding="utf-8").read() if os.path.exists(answer_file) else None
        if readline_has(keys) and got != answer:
            out.problem = "readline makes %r of the keys, not %r" % (got, answer)
        model = simulate(keys)
        if model is None or model.text() != answer:
            out.problem = "the model makes %r of the keys, not %r" % (model and model.text(), answer)
        if out.problem:
            failed += 1
            print("FAIL width %d, keys %s: %s\n%s" % (columns, show_keys(keys), out.problem, out.detail))
        else:
            print("ok   width %d, keys %s" % (columns, show_keys(keys)))
    return failed


# ---- Main ----


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", required=True, help="the built git-cmsg")
    ap.add_argument("--emulator", choices=("tmux", "xterm"), default="tmux",
                    help="the terminal emulator the program runs in")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--jobs", type=int, default=1, help="program and readline sessions side by side")
    ap.add_argument("--ascii", action="store_true", help="ASCII characters only")
    ap.add_argument("--widths", default="20-100", help="the windows' widths, as 31-100")
    ap.add_argument("--resizes", type=float, default=0.25, help="the share of sequences with a resize")
    ap.add_argument("--extras", type=float, default=0.3,
                    help="the share of sequences with the editor's own keys (half of them at the body)")
    ap.add_argument("--without", default="", help="named keys left out, as C-y,M-BSpace")
    ap.add_argument("--once", action="store_true",
                    help="also fail when the question shows more than once (an old drawing left above)")
    ap.add_argument("--shrink", type=int, default=3, help="failures to shrink (the rest are shown as found)")
    ap.add_argument("--cases", action="store_true", help="the fixed cases only")
    ap.add_argument("--keys", help="one sequence (a JSON list of keys) at --width")
    ap.add_argument("--width", type=int, default=80)
    ap.add_argument("--verbose", action="store_true", help="a line for every sequence, not only failures")
    args = ap.parse_args()

    for tool in ("tmux", "git", "bash"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed (tools/deps test installs it)" % tool)
    if args.emulator == "xterm" and XtermEmulator.missing():
        sys.exit(XtermEmulator.missing())
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit("no program at " + program)

    # Ended by a signal (a timeout, an interrupt), the clean-up below still runs.
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda *_: sys.exit(1))
    scratch = tempfile.mkdtemp(prefix="git-cmsg-screen.")
    bindir = os.path.join(scratch, "bin")
    os.makedirs(bindir)
    os.symlink(program, os.path.join(bindir, "git-cmsg"))  # for `git cmsg`
    workers = []
    lock = threading.Lock()

    def log(text):
        with lock:
            print(text, flush=True)

    try:
        for i in range(max(1, args.jobs)):
            workers.append(Worker(scratch, i, bindir, args.emulator, args.once))
        if args.cases:
            return 1 if run_cases(workers[0], args.emulator) else 0
        if args.keys:
            sequences = [(args.width, json.loads(args.keys))]
        else:
            rng = random.Random(args.seed)
            named = [k for k in NAMED_KEYS if k not in args.without.split(",")]
            low, _, high = args.widths.partition("-")
            widths = [w for w in WIDTHS if int(low) <= w <= int(high or low)] or [int(low)]
            sequences = [random_sequence(rng, args.ascii, named, widths, args.resizes, args.extras)
                         for _ in range(args.count)]

        failures, disagreements = [], []
        next_index = [0]
        started = time.monotonic()

        def work(worker):
            while True:
                with lock:
                    if next_index[0] >= len(sequences):
                        return
                    index = next_index[0]
                    next_index[0] += 1
                columns, keys = sequences[index]
                out = worker.run(columns, keys)
                with lock:
                    if out.model_disagrees:
                        disagreements.append((index, columns, keys, out.model_disagrees))
                    if out.problem:
                        failures.append((index, columns, keys, out))
                    if args.verbose or out.problem:
                        print("%s %d: width %d, %d keys" % ("FAIL" if out.problem else "ok  ", index,
                                                             columns, len(keys)), flush=True)

        threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            while t.is_alive():
                t.join(0.5)  # so that a signal is taken while waiting
        minutes = (time.monotonic() - started) / 60
        print("%d sequences in %s in %.1f minutes (%.0f a minute), seed %d: %d failed, %d where the model "
              "and readline disagree" % (len(sequences), args.emulator, minutes,
                                         len(sequences) / max(minutes, 1e-9), args.seed, len(failures),
                                         len(disagreements)))
        for index, columns, keys, what in sorted(disagreements):
            print("MODEL %d: width %d, keys %s: %s" % (index, columns, show_keys(keys), what))
        for number, (index, columns, keys, out) in enumerate(sorted(failures, key=lambda f: f[0])):
            if number < args.shrink:
                print("shrinking failure %d (%d keys)..." % (index, len(keys)), flush=True)
                shrunk = shrink(workers[0], columns, keys, log)
                again = workers[0].run(columns, shrunk)
                if again.problem:
                    keys, out = shrunk, again
                else:  # the failure as found, which is what counts
                    print("  passed when run again: as first found", flush=True)
            print("FAIL %d: width %d, keys %s\n  as JSON: %s\n  %s\n%s" % (
                index, columns, show_keys(keys), json.dumps(keys, ensure_ascii=False), out.problem,
                out.detail))
        return 1 if failures or disagreements else 0
    finally:
        for w in workers:
            w.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
