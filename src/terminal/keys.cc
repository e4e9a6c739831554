// The editor's keys: those libedit's defaults get wrong for characters of
// any width or that differ from the shells' (the cursor and erasing keys,
// kills and yanks, word erasing), Tab, Up and Down, and Ctrl-L, which must
// clear the screen this program draws.

#include <cwctype>
#include <initializer_list>
#include <string>

#include "terminal/session.h"

namespace {

// Commands that look back at the keys pressed just before them.
enum Command { kOtherCommand, kKillCommand, kTabCommand };

// Whether the keys read since the last command of this kind are one of the
// given key sequences, so that nothing else came between.
bool Follows(int command, std::initializer_list<const wchar_t*> keys) {
  if (session.lastCommand != command) {
    return false;
  }
  for (const wchar_t* key : keys) {
    if (session.recent == key) {
      return true;
    }
  }
  return false;
}

void Mark(int command) {
  session.lastCommand = command;
  session.recent.clear();
}

const LineInfoW* Line() { return session.lib->line(session.el); }

// A combining mark or another character of no width belongs to the one
// before it: the cursor moves over, and erasing takes, both together.
bool Attached(wchar_t c) { return c != L'\0' && ColumnsOf(c) == 0; }

// The characters from the cursor back to the start of the one before it.
int Before(const LineInfoW* line, const wchar_t* from) {
  const wchar_t* p = from;
  if (p == line->buffer) {
    return 0;
  }
  --p;
  while (p > line->buffer && Attached(*p)) {
    --p;
  }
  return static_cast<int>(from - p);
}

// The characters from the cursor to the end of the one under it: marks
// without a character of their own are passed over first, as the shells do.
int Under(const LineInfoW* line, const wchar_t* from) {
  const wchar_t* p = from;
  while (p < line->lastchar && Attached(*p)) {
    ++p;
  }
  if (p < line->lastchar) {
    ++p;
  }
  while (p < line->lastchar && Attached(*p)) {
    ++p;
  }
  return static_cast<int>(p - from);
}

void EraseBack(int n) { session.lib->erase(session.el, n); }

void EraseForward(int n) {
  session.lib->cursor(session.el, n);
  session.lib->erase(session.el, n);
}

void Insert(const std::wstring& text) {
  if (!text.empty()) {
    session.lib->insert(session.el, text.c_str());
  }
}

void ReplaceLine(const std::wstring& text) {
  const LineInfoW* line = Line();
  session.lib->cursor(session.el, static_cast<int>(line->lastchar - line->cursor));
  line = Line();
  EraseBack(static_cast<int>(line->lastchar - line->buffer));
  Insert(text);
}

bool IsSpace(wchar_t c) {
  return session.request != nullptr && session.request->IsSpace != nullptr
             ? session.request->IsSpace(static_cast<char32_t>(c))
             : c == L' ' || c == L'\t';
}

// A word for Alt-Backspace and Alt-D, as the shells have it: letters and
// digits of any script.
bool InWord(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

unsigned char MoveLeft(EditLine* el, int) {
  int n = Before(Line(), Line()->cursor);
  if (n == 0) {
    return CC_ERROR;
  }
  session.lib->cursor(el, -n);
  return CC_CURSOR;
}

unsigned char MoveRight(EditLine* el, int) {
  int n = Under(Line(), Line()->cursor);
  if (n == 0) {
    return CC_ERROR;
  }
  session.lib->cursor(el, n);
  return CC_CURSOR;
}

unsigned char ErasePrevious(EditLine*, int) {
  int n = Before(Line(), Line()->cursor);
  if (n == 0) {
    return CC_ERROR;
  }
  EraseBack(n);
  return CC_REFRESH;
}

// Delete: the character under the cursor; never the end of input.
unsigned char DeleteNext(EditLine*, int) {
  int n = Under(Line(), Line()->cursor);
  if (n == 0) {
    return CC_ERROR;
  }
  EraseForward(n);
  return CC_REFRESH;
}

// The end-of-file key: the end of input on an empty line, else the character
// under the cursor is deleted.
unsigned char EndOrDelete(EditLine* el, int c) {
  const LineInfoW* line = Line();
  if (line->buffer == line->lastchar) {
    return CC_EOF;
  }
  return DeleteNext(el, c);
}

// ---- Kills and the yank ----

// Kills that follow each other make one kill, as in the shells: what a kill
// back takes goes before it, what a kill forward takes after it.
unsigned char Kill(int count, bool forward) {
  if (count == 0) {
    return CC_ERROR;  // nothing killed: the next kill starts afresh
  }
  const LineInfoW* line = Line();
  const wchar_t* from = forward ? line->cursor : line->cursor - count;
  std::wstring text(from, static_cast<size_t>(count));
  bool chained = Follows(kKillCommand, {L"\x17", L"\x0b", L"\x15", L"\x1b\x7f", L"\x1b\x08",
                                        L"\x1b"
                                        L"d"});
  if (!chained) {
    session.killed = text;
  } else if (forward) {
    session.killed += text;
  } else {
    session.killed.insert(0, text);
  }
  Mark(kKillCommand);
  if (forward) {
    EraseForward(count);
  } else {
    EraseBack(count);
  }
  return CC_REFRESH;
}

// Ctrl-W: the white space before the cursor, then back to the previous white
// space, as the terminal's own word erase and the shells' do.
unsigned char KillWhiteSpaceWord(EditLine*, int) {
  const LineInfoW* line = Line();
  const wchar_t* from = line->cursor;
  while (from > line->buffer && IsSpace(from[-1])) {
    --from;
  }
  while (from > line->buffer && !IsSpace(from[-1])) {
    --from;
  }
  return Kill(static_cast<int>(line->cursor - from), false);
}

// Alt-Backspace: back over what is not a word, then over the word.
unsigned char KillWordBack(EditLine*, int) {
  const LineInfoW* line = Line();
  const wchar_t* from = line->cursor;
  while (from > line->buffer) {
    const wchar_t* previous = from - Before(line, from);
    if (InWord(*previous)) {
      break;
    }
    from = previous;
  }
  while (from > line->buffer) {
    const wchar_t* previous = from - Before(line, from);
    if (!InWord(*previous)) {
      break;
    }
    from = previous;
  }
  return Kill(static_cast<int>(line->cursor - from), false);
}

// Alt-D: forward over what is not a word, then over the word.
unsigned char KillWordForward(EditLine*, int) {
  const LineInfoW* line = Line();
  const wchar_t* to = line->cursor;
  auto base = [line](const wchar_t* p) {
    while (p < line->lastchar && Attached(*p)) {
      ++p;
    }
    return p;
  };
  while (to < line->lastchar && !InWord(*base(to))) {
    to += Under(line, to);
  }
  while (to < line->lastchar && InWord(*base(to))) {
    to += Under(line, to);
  }
  return Kill(static_cast<int>(to - line->cursor), true);
}

unsigned char KillToEnd(EditLine*, int) {
  const LineInfoW* line = Line();
  return Kill(static_cast<int>(line->lastchar - line->cursor), true);
}

unsigned char KillToStart(EditLine*, int) {
  const LineInfoW* line = Line();
  return Kill(static_cast<int>(line->cursor - line->buffer), false);
}

unsigned char Yank(EditLine*, int) {
  if (session.killed.empty()) {
    return CC_ERROR;
  }
  Insert(session.killed);
  return CC_REFRESH;
}

// ---- Tab ----

std::string Narrow(const wchar_t* from, const wchar_t* to) {
  std::string text;
  AppendNarrow(std::wstring_view(from, static_cast<size_t>(to - from)), &text);
  return text;
}

// Completes the word before the cursor to the longest beginning all the
// candidates it begins share; beeps when that leaves a choice, and a second
// Tab in a row lists the choices under the line. Without candidates for the
// question Tab is typed as it is.
unsigned char Complete(EditLine*, int) {
  const EditRequest& request = *session.request;
  if (!request.Candidates) {
    Insert(L"\t");
    return CC_REFRESH;
  }
  bool again = Follows(kTabCommand, {L"\t"});
  Mark(kTabCommand);
  if (!session.candidatesAsked) {
    session.candidatesAsked = true;
    session.candidates = request.Candidates();
  }
  const LineInfoW* line = Line();
  const wchar_t* start = line->buffer;
  while (start < line->cursor && IsSpace(*start)) {
    ++start;
  }
  if (start < line->cursor && IsSpace(line->cursor[-1])) {
    return CC_ERROR;  // white space just before the cursor: no word to complete
  }
  std::string word = Narrow(start, line->cursor);
  std::vector<std::string> matches;
  std::string_view common;
  for (const std::string& candidate : session.candidates) {
    if (!candidate.starts_with(word)) {
      continue;
    }
    if (matches.empty()) {
      common = candidate;
    } else {
      size_t n = 0;
      while (n < common.size() && n < candidate.size() && common[n] == candidate[n]) {
        ++n;
      }
      common = common.substr(0, n);
    }
    matches.push_back(candidate);
  }
  if (matches.empty()) {
    return CC_ERROR;
  }
  // Back to a character boundary: candidates may differ inside one's bytes.
  size_t n = common.size();
  while (n > word.size() && n < matches[0].size() &&
         (static_cast<unsigned char>(matches[0][n]) & 0xc0) == 0x80) {
    --n;
  }
  if (n > word.size()) {
    Insert(Widen(common.substr(word.size(), n - word.size())));
    session.listing.clear();
    return matches.size() == 1 ? CC_REFRESH : CC_REFRESH_BEEP;
  }
  if (matches.size() == 1) {
    return CC_REFRESH;
  }
  if (again) {
    session.listing = std::move(matches);
    return CC_REFRESH;
  }
  return CC_REFRESH_BEEP;
}

// ---- Up and Down ----

unsigned char Previous(EditLine*, int) {
  if (!session.recallAsked) {
    session.recallAsked = true;
    session.browse.clear();
    if (session.request->Recalled) {
      for (const std::string& text : session.request->Recalled()) {
        session.browse.push_back(Widen(text));
      }
    }
    session.browseAt = session.browse.size();
  }
  if (session.browseAt == 0) {
    return CC_ERROR;
  }
  if (session.browseAt == session.browse.size()) {
    const LineInfoW* line = Line();
    session.edited.assign(line->buffer, line->lastchar);
  }
  --session.browseAt;
  ReplaceLine(session.browse[session.browseAt]);
  return CC_REFRESH;
}

unsigned char Next(EditLine*, int) {
  if (!session.recallAsked || session.browseAt >= session.browse.size()) {
    return CC_ERROR;
  }
  ++session.browseAt;
  ReplaceLine(session.browseAt == session.browse.size() ? session.edited
                                                        : session.browse[session.browseAt]);
  return CC_REFRESH;
}

unsigned char ClearScreen(EditLine*, int) {
  session.clearScreen = true;
  return CC_REFRESH;
}

void Bind(EditLine* el, const wchar_t* key, const wchar_t* command) {
  session.lib->set(el, EL_BIND, key, command, nullptr);
}

void Add(EditLine* el, const wchar_t* name, const wchar_t* help,
         unsigned char (*function)(EditLine*, int)) {
  session.lib->set(el, EL_ADDFN, name, help, function);
}

}  // namespace

void ConfigureKeys(EditLine* el) {
  Add(el, L"cmsg-end-or-delete", L"End of input on an empty line, else delete", EndOrDelete);
  Add(el, L"cmsg-delete-next", L"Delete the character under the cursor", DeleteNext);
  Add(el, L"cmsg-erase-previous", L"Erase the character before the cursor", ErasePrevious);
  Add(el, L"cmsg-left", L"Move back a character", MoveLeft);
  Add(el, L"cmsg-right", L"Move forward a character", MoveRight);
  Add(el, L"cmsg-kill-space-word", L"Kill back to white space", KillWhiteSpaceWord);
  Add(el, L"cmsg-kill-word-back", L"Kill the word before the cursor", KillWordBack);
  Add(el, L"cmsg-kill-word", L"Kill the word after the cursor", KillWordForward);
  Add(el, L"cmsg-kill-to-end", L"Kill to the end of the line", KillToEnd);
  Add(el, L"cmsg-kill-to-start", L"Kill to the start of the line", KillToStart);
  Add(el, L"cmsg-yank", L"Put back what the last kills took", Yank);
  Add(el, L"cmsg-complete", L"Complete the word before the cursor", Complete);
  Add(el, L"cmsg-previous", L"The answer before", Previous);
  Add(el, L"cmsg-next", L"The answer after", Next);
  Add(el, L"cmsg-clear", L"Clear the screen", ClearScreen);

  // Every key the manual names is bound here, whatever libedit's defaults.
  Bind(el, L"^A", L"ed-move-to-beg");
  Bind(el, L"^E", L"ed-move-to-end");
  Bind(el, L"^B", L"cmsg-left");
  Bind(el, L"^F", L"cmsg-right");
  Bind(el, L"^H", L"cmsg-erase-previous");
  Bind(el, L"^?", L"cmsg-erase-previous");
  Bind(el, L"^D", L"cmsg-end-or-delete");
  // The terminal's own end-of-file key too, when it is another.
  cc_t eof = session.original.c_cc[VEOF];
  if (eof != 0 && eof != 4 && eof < 0x80) {
    const wchar_t key[] = {static_cast<wchar_t>(eof), L'\0'};
    Bind(el, key, L"cmsg-end-or-delete");
  }
  Bind(el, L"^U", L"cmsg-kill-to-start");
  Bind(el, L"^K", L"cmsg-kill-to-end");
  Bind(el, L"^W", L"cmsg-kill-space-word");
  Bind(el, L"\\e^?", L"cmsg-kill-word-back");
  Bind(el, L"\\e^H", L"cmsg-kill-word-back");
  Bind(el, L"\\ed", L"cmsg-kill-word");
  Bind(el, L"^Y", L"cmsg-yank");
  Bind(el, L"^P", L"cmsg-previous");
  Bind(el, L"^N", L"cmsg-next");
  Bind(el, L"^I", L"cmsg-complete");
  Bind(el, L"^L", L"cmsg-clear");
  Bind(el, L"^J", L"ed-newline");
  Bind(el, L"^M", L"ed-newline");
  // Arrows, Home, End and Delete, in the forms terminals send them.
  for (const wchar_t* prefix : {L"\\e[", L"\\eO"}) {
    std::wstring p = prefix;
    Bind(el, (p + L"D").c_str(), L"cmsg-left");
    Bind(el, (p + L"C").c_str(), L"cmsg-right");
    Bind(el, (p + L"A").c_str(), L"cmsg-previous");
    Bind(el, (p + L"B").c_str(), L"cmsg-next");
    Bind(el, (p + L"H").c_str(), L"ed-move-to-beg");
    Bind(el, (p + L"F").c_str(), L"ed-move-to-end");
  }
  Bind(el, L"\\e[1~", L"ed-move-to-beg");
  Bind(el, L"\\e[7~", L"ed-move-to-beg");
  Bind(el, L"\\e[4~", L"ed-move-to-end");
  Bind(el, L"\\e[8~", L"ed-move-to-end");
  Bind(el, L"\\e[3~", L"cmsg-delete-next");
}
