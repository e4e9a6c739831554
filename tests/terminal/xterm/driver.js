#!/usr/bin/env node
// A headless xterm.js terminal on a pty, for screen_random.py, set up as VS
// Code's terminal sets it up (Unicode 11 widths, the proposed API on).
//
//   node driver.js FD COLUMNS ROWS     FD: the pty's master
//
// The pty's output goes to the terminal; what the terminal sends (keys, and
// its replies to queries such as the cursor position) goes to the pty.
// Requests come as JSON lines on standard input, each answered by one JSON
// line on standard output, in order:
//   {"op": "keys", "keys": [...]}   typed as the terminal encodes them: text as
//                                   is, named keys (Left, Home, DC, BSpace,
//                                   Enter, C-x, M-x, M-BSpace) by its modes;
//                                   answered once the bytes are in the pty
//   {"op": "resize", "columns": N, "rows": N}  the terminal's own resize (it
//                                   reflows); the pty's size is the caller's
//   {"op": "reset"}                 a full reset: blank screen, no scrollback
//   {"op": "screen"}                {"rows": [...], "cursor": [x, y]} of the
//                                   active buffer, once all output so far is drawn
//   {"op": "widths", "text": "..."} the cells each character takes here
'use strict';

const readline = require('readline');
const tty = require('tty');
const {Terminal} = require('@xterm/headless');
const {Unicode11Addon} = require('@xterm/addon-unicode11');

function makeTerminal(cols, rows) {
  const terminal = new Terminal({cols, rows, allowProposedApi: true, scrollback: 1000});
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = '11';
  return terminal;
}

const terminal = makeTerminal(Number(process.argv[3]), Number(process.argv[4]));
// Widths are measured on a terminal of their own, so that measuring draws
// nothing on the one under test.
const scratch = makeTerminal(10, 1);

// Read as a terminal's pty host reads a master: a tty stream, nonblocking.
const pty = new tty.ReadStream(Number(process.argv[2]));
pty.on('data', (data) => terminal.write(data));
pty.on('error', () => {});  // EIO once every end of the slave is closed

let writing = 0;
let drained = [];
function toPty(data) {
  writing++;
  pty.write(Buffer.from(data, 'utf8'), () => {
    if (--writing === 0) {
      const waiting = drained;
      drained = [];
      waiting.forEach((f) => f());
    }
  });
}
terminal.onData(toPty);

function allWritten() {
  return new Promise((resolve) => (writing === 0 ? resolve() : drained.push(resolve)));
}

function drawn(t) {
  return new Promise((resolve) => t.write('', resolve));
}

const ESC = '\x1b';

// What xterm.js sends for a key (its keyboard handling: cursor keys by
// DECCKM, Backspace as DEL, Alt as an ESC before the key).
function encode(key) {
  if ([...key].length === 1) return key;
  if (key.startsWith('M-')) return ESC + encode(key.slice(2));
  if (/^C-[a-z@\[\\\]^_]$/i.test(key)) return String.fromCharCode(key.toUpperCase().charCodeAt(2) & 0x1f);
  const app = terminal.modes.applicationCursorKeysMode;
  const cursor = {Up: 'A', Down: 'B', Right: 'C', Left: 'D', Home: 'H', End: 'F'}[key];
  if (cursor) return ESC + (app ? 'O' : '[') + cursor;
  const plain = {BSpace: '\x7f', Enter: '\r', Tab: '\t', Escape: ESC, DC: ESC + '[3~', IC: ESC + '[2~',
                 PPage: ESC + '[5~', NPage: ESC + '[6~'}[key];
  if (plain === undefined) throw new Error('no key ' + key);
  return plain;
}

async function handle(request) {
  switch (request.op) {
    case 'keys':
      // The modes as the output so far has set them.
      await drawn(terminal);
      for (const key of request.keys) terminal.input(encode(key), true);
      await allWritten();
      return {};
    case 'resize':
      terminal.resize(request.columns, request.rows);
      return {};
    case 'reset':
      await drawn(terminal);
      terminal.reset();
      await drawn(terminal);
      return {};
    case 'screen': {
      await drawn(terminal);
      const buffer = terminal.buffer.active;
      const rows = [];
      for (let y = 0; y < terminal.rows; y++) {
        const line = buffer.getLine(buffer.baseY + y);
        rows.push(line ? line.translateToString(true) : '');
      }
      return {rows, cursor: [buffer.cursorX, buffer.cursorY]};
    }
    case 'widths': {
      // After a base character, so that a mark that joins it counts 0.
      const widths = [];
      for (const c of request.text) {
        await new Promise((resolve) => scratch.write(ESC + '[H' + ESC + '[2Ka' + c, resolve));
        widths.push(scratch.buffer.active.cursorX - 1);
      }
      return {widths};
    }
    default:
      throw new Error('no request ' + request.op);
  }
}

// One request at a time, answered in order.
let queue = Promise.resolve();
readline.createInterface({input: process.stdin}).on('line', (line) => {
  queue = queue.then(async () => {
    let answer;
    try {
      answer = await handle(JSON.parse(line));
    } catch (e) {
      answer = {error: String(e && e.message || e)};
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  });
});
process.stdin.on('end', () => process.exit(0));
