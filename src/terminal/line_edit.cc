#include "terminal/line_edit.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "terminal/graphemes.h"
#include "terminal/locale.h"

namespace {

// wcwidth gives 0 for NUL too, so NUL is ruled out: it is no mark, and KillRange uses it for "no
// character left".
bool Attached(wchar_t c) { return c != L'\0' && ColumnsOf(c) == 0; }

bool IsSpace(SpaceTest isSpace, wchar_t c) {
  if (c == kLineBreak) {
    return true;
  }
  return isSpace != nullptr ? isSpace(static_cast<char32_t>(c)) : c == L' ' || c == L'\t';
}

// A word for Alt-Backspace and Alt-D, as the shells have it: letters and
// digits of any script.
bool InWord(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0; }

LineChange MoveTo(LineView line, size_t cursor) {
  return LineChange{line.Cursor, line.Cursor, {}, cursor};
}

LineChange Erase(size_t from, size_t to) { return LineChange{from, to, {}, from}; }

// The characters [from, to) of the line, killed.
std::pair<size_t, size_t> KillRange(LineView line, KillCommand command, SpaceTest isSpace) {
  std::wstring_view text = line.Text;
  size_t cursor = line.Cursor;
  size_t from = cursor;
  size_t to = cursor;
  switch (command) {
    case KillCommand::kSpaceWord: {
      // A character is white space by the first code point of its cluster.
      auto spaceBefore = [&](size_t p) { return IsSpace(isSpace, text[BoundaryBefore(text, p)]); };
      // With "ab cd  " and the cursor at 7, this loop goes back to 5 and the next one to 3, so "cd
      // " is killed.
      while (from > 0 && spaceBefore(from)) {
        from = BoundaryBefore(text, from);
      }
      while (from > 0 && !spaceBefore(from)) {
        from = BoundaryBefore(text, from);
      }
      break;
    }
    case KillCommand::kWordBack:
      // Looks at the first code point of the cluster before from, so a letter followed by
      // combining marks still counts as a letter.
      while (from > 0 && !InWord(text[from - CharacterBefore(text, from)])) {
        from -= CharacterBefore(text, from);
      }
      while (from > 0 && InWord(text[from - CharacterBefore(text, from)])) {
        from -= CharacterBefore(text, from);
      }
      break;
    case KillCommand::kWordForward: {
      // The character a run of marks belongs to decides.
      auto base = [text](size_t p) {
        while (p < text.size() && Attached(text[p])) {
          ++p;
        }
        return p < text.size() ? text[p] : L'\0';
      };
      while (to < text.size() && !InWord(base(to))) {
        to += CharacterUnder(text, to);
      }
      while (to < text.size() && InWord(base(to))) {
        to += CharacterUnder(text, to);
      }
      break;
    }
    // Takes the rest of the whole answer: a kLineBreak does not stop it.
    case KillCommand::kToEnd:
      to = text.size();
      break;
    case KillCommand::kToStart:
      from = 0;
      break;
  }
  return {from, to};
}

std::string Narrow(std::wstring_view text) {
  std::string narrow;
  AppendNarrow(text, &narrow);
  return narrow;
}

}  // namespace

bool IsControl(wchar_t c) {
  // wchar_t is unsigned on some targets (32-bit ARM).
  unsigned long code = static_cast<unsigned long>(c);
  return code < 0x20 || (code >= 0x7f && code < 0xa0);
}

std::wstring AsTyped(std::wstring_view text, bool multiline) {
  std::wstring typed;
  typed.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      // CR LF is one break, so its LF is skipped here; LF CR would give two.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
        ++i;
      }
      typed.push_back(multiline ? kLineBreak : L' ');
    } else if (c == L'\t') {
      typed.push_back(L' ');
    } else if (!IsControl(c) && c != kLineBreak) {
      typed.push_back(c);
    }
  }
  return typed;
}

std::wstring Shown(std::wstring_view line, bool multiline) {
  std::wstring shown(line);
  // One character replaces one character, so indexes into the line, such as the cursor, hold for
  // the shown text as well.
  for (wchar_t& c : shown) {
    if (c == kLineBreak) {
      c = multiline ? L'\n' : L' ';
    }
  }
  return shown;
}

size_t CharacterBefore(std::wstring_view text, size_t at) { return at - BoundaryBefore(text, at); }

size_t CharacterUnder(std::wstring_view text, size_t at) {
  size_t end = BoundaryAfter(text, at);
  // Marks at the start of the line, with no character of their own, go with
  // the character after them.
  if (at < text.size() && Attached(text[at]) && BoundaryBefore(text, end) == at) {
    end = BoundaryAfter(text, end);
  }
  return end - at;
}

std::optional<LineChange> Edit(LineView line, LineCommand command) {
  size_t before = CharacterBefore(line.Text, line.Cursor);
  size_t under = CharacterUnder(line.Text, line.Cursor);
  switch (command) {
    case LineCommand::kLeft:
      return before == 0 ? std::nullopt : std::optional(MoveTo(line, line.Cursor - before));
    case LineCommand::kRight:
      return under == 0 ? std::nullopt : std::optional(MoveTo(line, line.Cursor + under));
    case LineCommand::kErasePrevious:
      return before == 0 ? std::nullopt : std::optional(Erase(line.Cursor - before, line.Cursor));
    case LineCommand::kDeleteNext:
      break;
  }
  return under == 0 ? std::nullopt : std::optional(Erase(line.Cursor, line.Cursor + under));
}

void KeyTrail::Read(wchar_t key) {
  // The trail stays at eight keys once full, so a long run of keys can never look like the one- or
  // two-key sequences passed to Follows.
  if (recent_.size() >= 8) {
    recent_.erase(0, 1);
  }
  recent_.push_back(key);
}

void KeyTrail::Mark(Command command) {
  last_ = command;
  recent_.clear();
}

bool KeyTrail::Follows(Command command, const std::vector<std::wstring>& keys) const {
  if (last_ != command) {
    return false;
  }
  for (const std::wstring& key : keys) {
    if (recent_ == key) {
      return true;
    }
  }
  return false;
}

std::optional<LineChange> KillRing::Kill(LineView line, KillCommand command, SpaceTest isSpace,
                                         KeyTrail* trail,
                                         const std::vector<std::wstring>& killKeys) {
  auto [from, to] = KillRange(line, command, isSpace);
  if (from == to) {
    return std::nullopt;
  }
  std::wstring_view text = line.Text.substr(from, to - from);
  bool chained = trail->Follows(KeyTrail::kKill, killKeys);
  bool forward = from == line.Cursor;
  if (!chained) {
    killed_ = text;
  } else if (forward) {
    killed_ += text;
  } else {
    killed_.insert(0, text);
  }
  trail->Mark(KeyTrail::kKill);
  return Erase(from, to);
}

std::optional<LineChange> KillRing::Yank(LineView line) const {
  if (killed_.empty()) {
    return std::nullopt;
  }
  return LineChange{line.Cursor, line.Cursor, killed_, line.Cursor + killed_.size()};
}

Completion Complete(LineView line, const std::vector<std::string>& candidates, SpaceTest isSpace,
                    std::wstring_view separators) {
  Completion completion;
  size_t start = 0;
  // The parts of a list before the word.
  std::vector<std::string> named;
  size_t last = separators.empty() ? std::wstring_view::npos
                                   : line.Text.substr(0, line.Cursor).find_last_of(separators);
  if (last != std::wstring_view::npos) {
    std::wstring_view before = line.Text.substr(0, last);
    for (size_t from = 0; from <= before.size();) {
      size_t end = std::min(before.find_first_of(separators, from), before.size());
      std::wstring_view part = before.substr(from, end - from);
      while (!part.empty() && IsSpace(isSpace, part.front())) {
        part.remove_prefix(1);
      }
      named.push_back(Narrow(part));
      from = end + 1;
    }
    start = last + 1;
  }
  while (start < line.Cursor && IsSpace(isSpace, line.Text[start])) {
    ++start;
  }
  if (start < line.Cursor && IsSpace(isSpace, line.Text[line.Cursor - 1])) {
    completion.Result = Completion::kNoWord;
    return completion;
  }
  std::string word = Narrow(line.Text.substr(start, line.Cursor - start));
  std::string_view common;
  for (const std::string& candidate : candidates) {
    if (!candidate.starts_with(word) ||
        std::find(named.begin(), named.end(), candidate) != named.end()) {
      continue;
    }
    if (completion.Matches.empty()) {
      common = candidate;
    } else {
      size_t n = 0;
      while (n < common.size() && n < candidate.size() && common[n] == candidate[n]) {
        ++n;
      }
      common = common.substr(0, n);
    }
    completion.Matches.push_back(candidate);
  }
  if (completion.Matches.empty()) {
    completion.Result = Completion::kNoMatch;
    return completion;
  }
  // Back to a character boundary: candidates may differ inside one's bytes.
  const std::string& first = completion.Matches[0];
  size_t n = common.size();
  while (n > word.size() && n < first.size() &&
         (static_cast<unsigned char>(first[n]) & 0xc0) == 0x80) {
    --n;
  }
  if (n > word.size()) {
    completion.Result = Completion::kCompleted;
    completion.Insert = Widen(std::string_view(first).substr(word.size(), n - word.size()));
  } else {
    completion.Result =
        completion.Matches.size() == 1 ? Completion::kComplete : Completion::kChoice;
  }
  return completion;
}

AnswerBrowser::AnswerBrowser(std::vector<std::wstring> earlier,
                             std::optional<std::wstring> recalled)
    : answers_(std::move(earlier)) {
  if (recalled && (answers_.empty() || answers_.back() != *recalled)) {
    answers_.push_back(std::move(*recalled));
  }
  // One past the last answer stands for the line as typed.
  at_ = answers_.size();
}

std::optional<std::wstring> AnswerBrowser::Previous(std::wstring_view line) {
  if (at_ == 0) {
    return std::nullopt;
  }
  // Saved only when leaving the typed line; edits made to an earlier answer while it is shown are
  // not kept.
  if (at_ == answers_.size()) {
    typed_ = line;
  }
  --at_;
  return answers_[at_];
}

std::optional<std::wstring> AnswerBrowser::Next() {
  if (at_ >= answers_.size()) {
    return std::nullopt;
  }
  ++at_;
  return at_ == answers_.size() ? typed_ : answers_[at_];
}
