// The editor's keys: those libedit's defaults get wrong for characters of
// any width or that differ from the shells' (the cursor and erasing keys,
// kills and yanks, word erasing), Tab, Up and Down, Ctrl-L, which must clear
// the screen this program draws, line breaks, Ctrl-V and pastes. What each does to the line is
// line_edit's; here it is given to libedit.

#include "terminal/keys.h"

#include <array>
#include <string>

#include "terminal/editing.h"

std::wstring RawKeys(std::wstring_view notation) {
  std::wstring raw;
  for (size_t i = 0; i < notation.size(); ++i) {
    wchar_t c = notation[i];
    if (c == L'^' && i + 1 < notation.size()) {
      wchar_t key = notation[++i];
      raw.push_back(key == L'?' ? wchar_t{0x7f} : static_cast<wchar_t>(key & 0x1f));
    } else if (c == L'\\' && i + 1 < notation.size() && notation[i + 1] == L'e') {
      ++i;
      raw.push_back(L'\x1b');
    } else {
      raw.push_back(c);
    }
  }
  return raw;
}

namespace {

// What the commands that change only the line work on: the line, the
// question and the kill text; the terminal and the screen are the editor's.
struct Keyed {
  Libedit& edit;
  Question& question;
  KillRing& kills;
};

Keyed KeyedOf(EditLine* el) {
  Editor& editor = EditorOf(el);
  return {editor.edit, editor.question, editor.kills};
}

unsigned char Run(EditLine* el, LineCommand command, unsigned char done) {
  Keyed editor = KeyedOf(el);
  std::optional<LineChange> change = Edit(editor.edit.View(), command);
  if (!change) {
    return CC_ERROR;
  }
  editor.edit.Apply(*change);
  return done;
}

unsigned char MoveLeft(EditLine* el, int) { return Run(el, LineCommand::kLeft, CC_CURSOR); }

unsigned char MoveRight(EditLine* el, int) { return Run(el, LineCommand::kRight, CC_CURSOR); }

unsigned char ErasePrevious(EditLine* el, int) {
  return Run(el, LineCommand::kErasePrevious, CC_REFRESH);
}

// Delete: the character under the cursor; never the end of input.
unsigned char DeleteNext(EditLine* el, int) {
  return Run(el, LineCommand::kDeleteNext, CC_REFRESH);
}

// The end-of-file key: the end of input on an empty line, else the character
// under the cursor is deleted.
unsigned char EndOrDelete(EditLine* el, int c) {
  if (KeyedOf(el).edit.View().Text.empty()) {
    return CC_EOF;
  }
  return DeleteNext(el, c);
}

// ---- Kills and the yank ----

unsigned char Kill(EditLine* el, KillCommand command) {
  Keyed editor = KeyedOf(el);
  Question& question = editor.question;
  std::optional<LineChange> change =
      editor.kills.Kill(editor.edit.View(), command, question.Request->IsSpace, &question.Trail,
                        KeysOf(KeyUse::kKill));
  if (!change) {
    return CC_ERROR;
  }
  editor.edit.Apply(*change);
  return CC_REFRESH;
}

unsigned char KillWhiteSpaceWord(EditLine* el, int) { return Kill(el, KillCommand::kSpaceWord); }
unsigned char KillWordBack(EditLine* el, int) { return Kill(el, KillCommand::kWordBack); }
unsigned char KillWordForward(EditLine* el, int) { return Kill(el, KillCommand::kWordForward); }
unsigned char KillToEnd(EditLine* el, int) { return Kill(el, KillCommand::kToEnd); }
unsigned char KillToStart(EditLine* el, int) { return Kill(el, KillCommand::kToStart); }

unsigned char Yank(EditLine* el, int) {
  Keyed editor = KeyedOf(el);
  std::optional<LineChange> change = editor.kills.Yank(editor.edit.View());
  if (!change) {
    return CC_ERROR;
  }
  editor.edit.Apply(*change);
  return CC_REFRESH;
}

// ---- Tab ----

// Completes the word before the cursor to the longest beginning all the
// candidates it begins share; beeps when that leaves a choice, and a second
// Tab in a row lists the choices under the line. Without candidates for the
// question Tab types nothing: an answer holds no tab.
unsigned char Complete(EditLine* el, int) {
  Keyed editor = KeyedOf(el);
  Question& question = editor.question;
  const EditRequest& request = *question.Request;
  if (!request.Candidates) {
    return CC_ERROR;
  }
  bool again = question.Trail.Follows(KeyTrail::kTab, KeysOf(KeyUse::kTab));
  question.Trail.Mark(KeyTrail::kTab);
  if (!question.Candidates) {
    question.Candidates = request.Candidates();
  }
  Completion completion =
      ::Complete(editor.edit.View(), *question.Candidates, request.IsSpace, request.Separators);
  switch (completion.Result) {
    case Completion::kNoWord:
    case Completion::kNoMatch:
      return CC_ERROR;
    case Completion::kCompleted:
      editor.edit.Insert(completion.Insert);
      question.Listing.clear();
      return completion.Matches.size() == 1 ? CC_REFRESH : CC_REFRESH_BEEP;
    case Completion::kComplete:
      return CC_REFRESH;
    case Completion::kChoice:
      break;
  }
  if (again) {
    question.Listing = std::move(completion.Matches);
    return CC_REFRESH;
  }
  return CC_REFRESH_BEEP;
}

// ---- Up and Down ----

void ReplaceLine(const Keyed& editor, const std::wstring& text) {
  LineView line = editor.edit.View();
  editor.edit.Apply(LineChange{0, line.Text.size(), text, text.size()});
}

unsigned char Previous(EditLine* el, int) {
  Keyed editor = KeyedOf(el);
  Question& question = editor.question;
  if (!question.Browser) {
    std::vector<std::wstring> offered;
    if (question.Request->Recalled) {
      for (const std::string& text : question.Request->Recalled()) {
        offered.push_back(AsTyped(Widen(text), question.Request->Multiline));
      }
    }
    question.Browser.emplace(std::move(offered), std::nullopt);
  }
  std::optional<std::wstring> previous = question.Browser->Previous(editor.edit.View().Text);
  if (!previous) {
    return CC_ERROR;
  }
  ReplaceLine(editor, *previous);
  return CC_REFRESH;
}

unsigned char Next(EditLine* el, int) {
  Keyed editor = KeyedOf(el);
  Question& question = editor.question;
  std::optional<std::wstring> next;
  if (question.Browser) {
    next = question.Browser->Next();
  }
  if (!next) {
    return CC_ERROR;
  }
  ReplaceLine(editor, *next);
  return CC_REFRESH;
}

// ---- Line breaks, quoted keys and pastes ----

// Alt-Enter: a line break, where the answer may have several lines.
unsigned char LineBreak(EditLine* el, int) {
  Keyed editor = KeyedOf(el);
  if (!editor.question.Request->Multiline) {
    return CC_ERROR;
  }
  editor.edit.Insert(std::wstring(1, kLineBreak));
  return CC_REFRESH;
}

// Ctrl-V: the next key typed as text. Of the control keys only Ctrl-J types
// anything, a line break where the answer may have several lines: an answer
// holds no character that cannot be seen.
unsigned char QuotedInsert(EditLine* el, int) {
  Editor& editor = EditorOf(el);
  wchar_t c = 0;
  if (ReadCharacter(el, &c) != 1) {
    return CC_EOF;
  }
  if (LineEnds(editor.fd).AsSent(c) == L'\n' && editor.question.Request->Multiline) {
    c = kLineBreak;
  } else if (IsControl(c)) {
    return CC_ERROR;
  }
  editor.edit.Insert(std::wstring(1, c));
  return CC_REFRESH;
}

// A bracketed paste: text, whatever keys it holds, inserted and then drawn
// once; its line breaks are those of the answer, or spaces.
unsigned char Paste(EditLine* el, int) {
  Editor& editor = EditorOf(el);
  std::string bytes;
  ReadPaste(editor, &bytes);
  editor.edit.Insert(AsTyped(Widen(bytes), editor.question.Request->Multiline));
  return CC_REFRESH;
}

unsigned char ClearScreen(EditLine* el, int) {
  EditorOf(el).question.ClearScreen = true;
  return CC_REFRESH;
}

// Every key the manual names, whatever libedit's defaults, in libedit's
// notation (^X a control key, \e Escape): each command's name (libedit's own
// where it has no function here), its help, its function and its keys. The
// kills' keys and Tab's are also what tells a kill that follows a kill and a
// second Tab in a row.
// The texts are held in the table rather than pointed to, so that loading
// the program has no more addresses to relocate for it than its functions.
struct KeyCommand {
  wchar_t Name[24];
  wchar_t Help[48];
  unsigned char (*Function)(EditLine*, int);
  KeyUse Use;
  wchar_t Keys[6][8];
};
constexpr KeyCommand kCommands[] = {
    {L"ed-move-to-beg",
     L"",
     nullptr,
     KeyUse::kOther,
     {L"^A", L"\\e[H", L"\\eOH", L"\\e[1~", L"\\e[7~"}},
    {L"ed-move-to-end",
     L"",
     nullptr,
     KeyUse::kOther,
     {L"^E", L"\\e[F", L"\\eOF", L"\\e[4~", L"\\e[8~"}},
    {L"ed-newline", L"", nullptr, KeyUse::kOther, {L"^J", L"^M"}},
    {L"cmsg-left", L"Move back a character", MoveLeft, KeyUse::kOther, {L"^B", L"\\e[D", L"\\eOD"}},
    {L"cmsg-right",
     L"Move forward a character",
     MoveRight,
     KeyUse::kOther,
     {L"^F", L"\\e[C", L"\\eOC"}},
    {L"cmsg-erase-previous",
     L"Erase the character before the cursor",
     ErasePrevious,
     KeyUse::kOther,
     {L"^H", L"^?"}},
    // The terminal's own end-of-file key too, when it is another (ConfigureKeys).
    {L"cmsg-end-or-delete",
     L"End of input on an empty line, else delete",
     EndOrDelete,
     KeyUse::kOther,
     {L"^D"}},
    {L"cmsg-delete-next",
     L"Delete the character under the cursor",
     DeleteNext,
     KeyUse::kOther,
     {L"\\e[3~"}},
    {L"cmsg-kill-to-start", L"Kill to the start of the line", KillToStart, KeyUse::kKill, {L"^U"}},
    {L"cmsg-kill-to-end", L"Kill to the end of the line", KillToEnd, KeyUse::kKill, {L"^K"}},
    {L"cmsg-kill-space-word",
     L"Kill back to white space",
     KillWhiteSpaceWord,
     KeyUse::kKill,
     {L"^W"}},
    {L"cmsg-kill-word-back",
     L"Kill the word before the cursor",
     KillWordBack,
     KeyUse::kKill,
     {L"\\e^?", L"\\e^H"}},
    {L"cmsg-kill-word",
     L"Kill the word after the cursor",
     KillWordForward,
     KeyUse::kKill,
     {L"\\ed"}},
    {L"cmsg-yank", L"Put back what the last kills took", Yank, KeyUse::kOther, {L"^Y"}},
    {L"cmsg-previous", L"The answer before", Previous, KeyUse::kOther, {L"^P", L"\\e[A", L"\\eOA"}},
    {L"cmsg-next", L"The answer after", Next, KeyUse::kOther, {L"^N", L"\\e[B", L"\\eOB"}},
    {L"cmsg-complete", L"Complete the word before the cursor", Complete, KeyUse::kTab, {L"^I"}},
    {L"cmsg-clear", L"Clear the screen", ClearScreen, KeyUse::kOther, {L"^L"}},
    {L"cmsg-line-break",
     L"Put a line break in the answer",
     LineBreak,
     KeyUse::kOther,
     {L"\\e^M", L"\\e^J"}},
    {L"cmsg-quoted-insert", L"Type the next key as text", QuotedInsert, KeyUse::kOther, {L"^V"}},
    {L"cmsg-paste", L"Insert a bracketed paste as text", Paste, KeyUse::kOther, {L"\\e[200~"}},
};

}  // namespace

const std::vector<std::wstring>& KeysOf(KeyUse use) {
  // Made on first use and kept to the end, never destroyed: a program that
  // never opens the editor registers nothing to be run at its exit.
  static const auto* kUses = [] {
    auto* uses = new std::array<std::vector<std::wstring>, 3>;
    for (const KeyCommand& command : kCommands) {
      for (const wchar_t* key : command.Keys) {
        if (*key != L'\0') {
          (*uses)[static_cast<size_t>(command.Use)].push_back(RawKeys(key));
        }
      }
    }
    return uses;
  }();
  return (*kUses)[static_cast<size_t>(use)];
}

void ConfigureKeys(Editor& editor) {
  EditLine* el = editor.edit.el.Get();
  for (const KeyCommand& command : kCommands) {
    if (command.Function != nullptr) {
      editor.edit.lib.set(el, EL_ADDFN, command.Name, command.Help, command.Function);
    }
    for (const wchar_t* key : command.Keys) {
      if (*key != L'\0') {
        editor.edit.lib.set(el, EL_BIND, key, command.Name, nullptr);
      }
    }
  }
  cc_t eof = editor.original.c_cc[VEOF];
  if (eof != 0 && eof != 4 && eof < 0x80) {
    const wchar_t key[] = {static_cast<wchar_t>(eof), L'\0'};
    editor.edit.lib.set(el, EL_BIND, key, L"cmsg-end-or-delete", nullptr);
  }
}
