// The message: composed from the answers, and read back into them.

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/memory.h"
#include "base/text.h"
#include "commit/commit.h"
#include "commit/git_file.h"
#include "dialogue/choice.h"

namespace {

// text with each line's trailing white space and the blank lines at either
// end dropped, appended to *out. A text of one line is appended as it is.
void AppendLines(std::string_view text, std::string* out) {
  if (text.find('\n') == std::string_view::npos) {
    out->append(text);
    return;
  }
  size_t start = out->size();
  size_t lastText = start;  // where the last line that is not blank ends
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = TrimEnd(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() && out->size() == start) {
      continue;
    }
    if (out->size() > start) {
      out->push_back('\n');
    }
    out->append(line);
    if (!line.empty()) {
      lastText = out->size();
    }
  }
  out->resize(lastText);
}

// The message of the answers textOf gives: each present one as its field's
// prefix, text and end, in the order of the table, then kept after an empty
// line. Answers are copied as they are; nothing is escaped, wrapped or
// shortened.
template <typename TextOf>
std::string Compose(TextOf textOf, std::string_view kept) {
  // One allocation: a long answer is copied once, not twice.
  size_t size = kept.empty() ? 0 : kept.size() + 2;
  for (const FieldSpec& spec : kFields) {
    if (std::optional<std::string_view> text = textOf(spec.Id)) {
      size += spec.Prefix.size() + text->size() + spec.End.size();
    }
  }
  std::string message;
  GrowCapacity(&message, size);
  for (const FieldSpec& spec : kFields) {
    if (std::optional<std::string_view> text = textOf(spec.Id)) {
      message.append(spec.Prefix);
      if (spec.Lines) {
        AppendLines(*text, &message);
      } else {
        message.append(*text);
      }
      message.append(spec.End);
    }
  }
  if (!kept.empty()) {
    if (!message.ends_with("\n\n")) {
      message.append("\n\n");  // the last footer has no line feed of its own
    }
    message.append(kept);
  }
  return message;
}

// The white space of git's own character table (not the C library's: no
// vertical tab, no form feed): what makes a line blank for git.
bool IsGitSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlank(std::string_view line) { return std::all_of(line.begin(), line.end(), IsGitSpace); }

// A range of bytes of the message.
struct Span {
  size_t Begin = 0, End = 0;
};

// The lines of text, each without its line feed; a final line feed ends the
// last line rather than starting another.
std::vector<Span> LinesOf(std::string_view text) {
  std::vector<Span> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end;
    lines.push_back({at, end});
    at = end + 1;
  }
  return lines;
}

std::string_view Bytes(std::string_view text, Span span) {
  return text.substr(span.Begin, span.End - span.Begin);
}

// --- git's reading of trailers (trailer.c, commit.c), with no patch divider,
// as git reads a commit's message: the last paragraph after the title that
// holds only trailers, or at least a quarter of trailers and one git writes
// itself; comments, "Conflicts:" lists and blank lines at the end aside.

// git's line that cuts the message off under "#", with the line feed before it
// (kScissors of git_file.h after that comment string).
constexpr std::string_view kHashScissorsLine =
    "\n# ------------------------ >8 ------------------------\n";

// Whether git reads line as a trailer.
bool IsGitTrailer(std::string_view line) {
  size_t separator = TrailerSeparator(line);
  return IsGeneratedTrailer(line) ||
         (separator != std::string_view::npos && separator >= 1 && !IsGitSpace(line[0]));
}

// How many bytes at the end of text git leaves out of the message when it
// looks for trailers (commit.c, ignore_non_trailer).
size_t IgnoredEnd(std::string_view text) {
  size_t cutoff = text.size();
  if (text.starts_with(kHashScissorsLine.substr(1))) {
    cutoff = 0;
  } else if (size_t at = text.find(kHashScissorsLine); at != std::string_view::npos) {
    cutoff = at + 1;
  }
  size_t comments = 0;  // where the run of lines left out started, 0 for none
  bool conflicts = false;
  for (size_t line = 0; line < cutoff;) {
    size_t next = text.find('\n', line);
    next = next == std::string_view::npos || next >= cutoff ? cutoff : next + 1;
    std::string_view rest = text.substr(line);
    if (rest[0] == '#' || rest[0] == '\n') {
      comments = comments != 0 ? comments : line;
    } else if (rest.starts_with("Conflicts:\n")) {
      conflicts = true;
      comments = comments != 0 ? comments : line;
    } else if (conflicts && rest[0] == '\t') {
      // a path of the conflicts list
    } else if (comments != 0) {
      comments = 0;
      conflicts = false;
    }
    line = next;
  }
  return comments != 0 ? text.size() - comments : text.size() - cutoff;
}

// The start of the line before the one at end, or npos at the start.
size_t LineBefore(std::string_view text, size_t end) {
  if (end == 0) {
    return std::string_view::npos;
  }
  if (end == 1) {
    return 0;
  }
  size_t feed = text.rfind('\n', end - 2);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

bool BlankAt(std::string_view text, size_t at) {
  return IsBlank(text.substr(at, text.find('\n', at) - at));
}

size_t NextLine(std::string_view text, size_t at) {
  size_t feed = text.find('\n', at);
  return feed == std::string_view::npos ? text.size() : feed + 1;
}

// Where git reads the message's trailers: [Begin, End), empty when it reads
// none. git reads the message as a C string.
Span GitTrailerBlock(std::string_view message) {
  std::string_view text = message.substr(0, message.find('\0'));
  size_t end = text.size() - IgnoredEnd(text);
  size_t title = 0;
  for (; title < end; title = NextLine(text, title)) {
    if (text[title] == '#') {
      continue;
    }
    if (BlankAt(text, title)) {
      break;
    }
  }
  bool onlySpaces = true, recognized = false;
  size_t trailers = 0, others = 0, continuations = 0;
  for (size_t line = LineBefore(text, end); line != std::string_view::npos && line >= title;
       line = LineBefore(text, line)) {
    std::string_view rest = text.substr(line, NextLine(text, line) - line);
    if (rest[0] == '#') {
      others += continuations;
      continuations = 0;
      continue;
    }
    if (IsBlank(rest)) {
      if (onlySpaces) {
        continue;
      }
      others += continuations;
      size_t begin = NextLine(text, line);
      if ((recognized && trailers * 3 >= others) || (trailers != 0 && others == 0)) {
        return {begin, end};
      }
      return {end, end};
    }
    onlySpaces = false;
    if (IsGitTrailer(rest)) {
      ++trailers;
      continuations = 0;
      recognized = recognized || IsGeneratedTrailer(rest);
    } else if (IsGitSpace(rest[0])) {
      ++continuations;
    } else {
      others += 1 + continuations;
      continuations = 0;
    }
  }
  return {end, end};
}

// The trailers git reads in message (trailer.c, parse_trailers): each as the
// bytes of its line and of the lines that go on with it.
std::vector<std::string_view> GitTrailers(std::string_view message) {
  Span block = GitTrailerBlock(message);
  std::vector<std::string_view> trailers;
  std::optional<Span> last;  // the trailer the lines that start with a blank go on with
  for (size_t line = block.Begin, next; line < block.End; line = next) {
    next = std::min(NextLine(message, line), block.End);
    std::string_view bytes = message.substr(line, next - line);
    if (last && IsGitSpace(bytes[0])) {
      last->End = next;
      continue;
    }
    if (last) {
      trailers.push_back(Bytes(message, *last));
    }
    size_t separator = TrailerSeparator(bytes);
    last.reset();
    if (separator != std::string_view::npos && separator >= 1) {
      last = Span{line, next};
    }
  }
  if (last) {
    trailers.push_back(Bytes(message, *last));
  }
  return trailers;
}

// Whether git still reads every trailer of message on its own line once the
// lines dropped (sorted, apart) are gone, but those that start on a line
// dropped. One read instead in another paragraph counts for none: the body
// it is in may be edited away.
bool KeepsGitTrailers(std::string_view message, const std::vector<Span>& dropped) {
  std::string rest;
  std::vector<size_t> from;  // where each line of rest starts in message
  auto gone = dropped.begin();
  for (Span line : LinesOf(message)) {
    while (gone != dropped.end() && gone->End <= line.Begin) {
      ++gone;
    }
    if (gone == dropped.end() || gone->Begin > line.Begin) {
      from.push_back(line.Begin);
      rest.append(message.substr(line.Begin, NextLine(message, line.Begin) - line.Begin));
    }
  }
  // Each trailer as where it starts in message and its bytes.
  using Trailer = std::pair<size_t, std::string_view>;
  std::vector<Trailer> want, after;
  for (std::string_view trailer : GitTrailers(message)) {
    size_t at = static_cast<size_t>(trailer.data() - message.data());
    if (std::binary_search(from.begin(), from.end(), at)) {
      want.emplace_back(at, trailer);
    }
  }
  std::vector<size_t> starts;  // of the lines of rest
  for (Span line : LinesOf(rest)) {
    starts.push_back(line.Begin);
  }
  for (std::string_view trailer : GitTrailers(rest)) {
    size_t at = static_cast<size_t>(trailer.data() - rest.data());
    size_t line =
        static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
    after.emplace_back(from[line], trailer);
  }
  return std::includes(after.begin(), after.end(), want.begin(), want.end());
}

// --- The header.

// The length of the header's separator at the start of text: ": ", or ":"
// that ends the line, after "!" when it marks a breaking change; 0 when it is
// none.
size_t SeparatorAt(std::string_view text, bool* breaking) {
  size_t mark = text.starts_with('!') ? 1 : 0;
  std::string_view rest = text.substr(mark);
  size_t n = rest.starts_with(": ") ? 2 : rest == ":" ? 1 : 0;
  *breaking = n != 0 && mark != 0;
  return n == 0 ? 0 : mark + n;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view lower) {
  return std::equal(a.begin(), a.end(), lower.begin(), lower.end(),
                    [](char x, char y) { return (IsAsciiLetter(x) ? x | 0x20 : x) == y; });
}

// The catalogue's type word names, in any case; nullptr for none.
const CommitType* TypeNamed(std::string_view word) {
  for (const CommitType& type : commitTypes) {
    if (EqualsIgnoringCase(word, type.Name)) {
      return &type;
    }
  }
  return nullptr;
}

// text as the line editor shows it and gives it back untouched: a tab as the
// spaces to the next stop of eight, another control character as its
// picture (U+2400 on), a byte that is not UTF-8, a C1 control and the
// editor's own line break mark as U+FFFD; then without white space at its end.
std::string Visible(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  size_t column = 0;
  while (!text.empty()) {
    char32_t cp = 0;
    size_t n = DecodeUtf8(text, &cp);
    if (cp == '\t' && n == 1) {
      size_t spaces = 8 - column % 8;
      shown.append(spaces, ' ');
      column += spaces;
    } else if (n == 1 && (cp < 0x20 || cp == 0x7f)) {
      char32_t picture = cp == 0x7f ? 0x2421 : 0x2400 + cp;
      shown.push_back(static_cast<char>(0xE0 | (picture >> 12)));
      shown.push_back(static_cast<char>(0x80 | ((picture >> 6) & 0x3F)));
      shown.push_back(static_cast<char>(0x80 | (picture & 0x3F)));
      ++column;
    } else if (n == 0 || (cp >= 0x80 && cp < 0xA0) || cp == 0xFDD0) {
      shown.append("\xEF\xBF\xBD");
      ++column;
      n = n == 0 ? 1 : n;
    } else {
      shown.append(text.substr(0, n));
      ++column;
    }
    text.remove_prefix(n);
  }
  shown.resize(TrimEnd(shown).size());
  return shown;
}

// A text of one line as its question shows it: trimmed and visible.
std::optional<std::string> ShownLine(std::string_view text) {
  std::string shown = Visible(Trim(text));
  std::string_view trimmed = Trim(shown);
  return trimmed.empty() ? std::nullopt : std::optional(std::string(trimmed));
}

// Lines of text as their question shows them: each visible, the blank ones at
// either end gone, the first one's indentation kept.
std::optional<std::string> ShownLines(std::string_view text, const std::vector<Span>& lines) {
  std::vector<std::string> shown;
  for (Span line : lines) {
    shown.push_back(Visible(Bytes(text, line)));
  }
  size_t first = 0, last = shown.size();
  while (first < last && Trim(shown[first]).empty()) {
    ++first;
  }
  while (last > first && Trim(shown[last - 1]).empty()) {
    --last;
  }
  if (first == last) {
    return std::nullopt;
  }
  std::string joined;
  for (size_t i = first; i < last; ++i) {
    joined.append(i == first ? "" : "\n").append(shown[i]);
  }
  return joined;
}

struct Header {
  std::optional<std::string> type, scope;  // the type by the catalogue's name when it is one
  size_t subject = 0;                      // where the subject starts
  bool breaking = false;                   // "!"
};

// Reads the header paragraph, "type(scope)!: subject" with the scope and "!"
// optional (the scope ends at the first ")" a separator follows), or
// "word: subject", where a word that is not a type is the scope; a first line
// of another form is all subject.
Header ReadHeader(std::string_view text, Span paragraph) {
  std::string_view line = text.substr(paragraph.Begin);
  line = line.substr(0, line.find('\n'));
  Header header;
  size_t typeEnd = 0;
  while (typeEnd < line.size() && IsAsciiLetter(line[typeEnd])) {
    ++typeEnd;
  }
  size_t separator = 0, at = 0;
  if (typeEnd > 0 && typeEnd < line.size() && line[typeEnd] == '(') {
    for (size_t close = line.find(')', typeEnd + 1); close != std::string_view::npos;
         close = line.find(')', close + 1)) {
      if ((separator = SeparatorAt(line.substr(close + 1), &header.breaking)) != 0) {
        std::string_view word = line.substr(0, typeEnd);
        const CommitType* type = TypeNamed(word);
        header.type = type != nullptr ? std::string(type->Name) : std::string(word);
        header.scope = ShownLine(line.substr(typeEnd + 1, close - typeEnd - 1));
        at = close + 1 + separator;
        break;
      }
    }
  }
  if (separator == 0) {
    size_t wordEnd = line.find_first_of(" \t:()!");
    wordEnd = wordEnd == std::string_view::npos ? line.size() : wordEnd;
    if (wordEnd > 0 && (separator = SeparatorAt(line.substr(wordEnd), &header.breaking)) != 0) {
      std::string_view word = line.substr(0, wordEnd);
      if (const CommitType* type = TypeNamed(word)) {
        header.type = std::string(type->Name);
      } else {
        header.scope = ShownLine(word);
      }
      at = wordEnd + separator;
    }
  }
  header.subject = paragraph.Begin + at;
  return header;
}

// The subject as its question shows it: the header's lines from start on,
// joined by a space as git joins them.
std::optional<std::string> ShownSubject(std::string_view text, Span rest) {
  std::string subject;
  for (Span line : LinesOf(Bytes(text, rest))) {
    std::string_view piece = Trim(Bytes(Bytes(text, rest), line));
    if (!piece.empty()) {
      subject.append(subject.empty() ? "" : " ").append(piece);
    }
  }
  return ShownLine(subject);
}

// --- The footers.

// Whether word names an issue: "#5", "owner/repo#5", a tracker's key
// ("JIRA-42") or a web address.
bool IsIssueReference(std::string_view word) {
  auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiDigit);
  };
  if (word.starts_with("https://") || word.starts_with("http://")) {
    return word.size() > 8;
  }
  size_t hash = word.rfind('#');
  if (hash != std::string_view::npos) {
    std::string_view repository = word.substr(0, hash);
    return digits(word.substr(hash + 1)) &&
           (repository.empty() || repository.find('/') != std::string_view::npos);
  }
  size_t hyphen = word.find('-');
  return hyphen != std::string_view::npos && hyphen >= 2 &&
         std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(hyphen),
                     IsAsciiLetter) &&
         digits(word.substr(hyphen + 1));
}

// The issues a closing line names, as the closes answer writes them ("#5,
// #6"), when line closes issues the way hosting services read it: a closing
// keyword in any case ("Closes", "Fixes", "Resolved", ...), no colon (with
// one it is a trailer of git's, kept as it is), and references apart by
// commas or blanks. *prefix is set to the length of what comes before the
// first reference.
std::optional<std::string> ClosedIssues(std::string_view line, size_t* prefix) {
  size_t keyEnd = 0;
  while (keyEnd < line.size() && IsAsciiLetter(line[keyEnd])) {
    ++keyEnd;
  }
  std::string_view keyword = line.substr(0, keyEnd);
  bool closing = false;
  for (std::string_view form :
       {"close", "closes", "closed", "fix", "fixes", "fixed", "resolve", "resolves", "resolved"}) {
    closing = closing || EqualsIgnoringCase(keyword, form);
  }
  std::string_view rest = line.substr(keyEnd);
  if (!closing || !(rest.starts_with(' ') || rest.starts_with('\t'))) {
    return std::nullopt;
  }
  std::string issues;
  while (!rest.empty()) {
    size_t start = rest.find_first_not_of(", \t");
    if (start == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(start);
    if (issues.empty()) {
      *prefix = line.size() - rest.size();
    }
    std::string_view word = rest.substr(0, rest.find_first_of(", \t"));
    if (!IsIssueReference(word)) {
      return std::nullopt;
    }
    if (!issues.empty()) {
      issues += ", ";
    }
    issues.append(word);
    rest.remove_prefix(word.size());
  }
  return issues.empty() ? std::nullopt : std::optional(issues);
}

// Whether line is a trailer: one git reads as such, or a footer "Token
// #value".
bool IsTrailer(std::string_view line) {
  if (IsGitTrailer(line)) {
    return true;
  }
  size_t end = 0;
  while (end < line.size() &&
         (IsAsciiLetter(line[end]) || IsAsciiDigit(line[end]) || line[end] == '-')) {
    ++end;
  }
  std::string_view rest = line.substr(end);
  return end > 0 && rest.size() > 2 && rest.starts_with(" #");
}

constexpr std::string_view kBreakingTrailer = "BREAKING-CHANGE: ";

// One footer: an answer's, or lines kept as they are.
struct Part {
  std::optional<Field> field;
  Span span;          // its lines, without the last line feed
  size_t text = 0;    // where the answer starts
  std::string value;  // the answer: the closed issues as the answer writes them
};

// The footer a line starts, the answer's text or issues in its value: one
// of an answer's (its field's prefix, or another way it is written), or a
// trailer. inBlock: the line is in git's trailers, where a line git reads as
// a trailer is one, kept as it is, but the breaking change when onlyTrailers
// (git would still read the others without it).
std::optional<Part> FooterStartingAt(std::string_view text, Span line, bool inBlock,
                                     bool onlyTrailers) {
  std::string_view bytes = Bytes(text, line);
  auto answer = [&](Field field, size_t prefix, std::string value) {
    return Part{field, line, line.Begin + prefix, std::move(value)};
  };
  for (const FieldSpec& spec : kFields) {
    if (!spec.InHeader && !spec.Prefix.empty() && bytes.size() > spec.Prefix.size() &&
        bytes.starts_with(spec.Prefix)) {
      return answer(spec.Id, spec.Prefix.size(), std::string(bytes.substr(spec.Prefix.size())));
    }
  }
  // The form git's trailers allow.
  if ((!inBlock || onlyTrailers) && bytes.size() > kBreakingTrailer.size() &&
      bytes.starts_with(kBreakingTrailer)) {
    return answer(Field::kBreakingChange, kBreakingTrailer.size(),
                  std::string(bytes.substr(kBreakingTrailer.size())));
  }
  size_t prefix = 0;
  if (std::optional<std::string> issues = ClosedIssues(bytes, &prefix)) {
    return answer(Field::kCloses, prefix, std::move(*issues));
  }
  if (inBlock ? IsGitTrailer(bytes) : IsTrailer(bytes)) {
    return Part{std::nullopt, line, line.Begin, ""};
  }
  return std::nullopt;
}

// The footers of a paragraph's lines, in order; false when a line neither
// starts one nor goes on with the one before: a line that starts with a
// blank goes on with a trailer, and any line with an answer of several
// lines. In git's trailers (inBlock; they end at blockEnd) every other line
// is kept as it is.
bool ReadFooters(std::string_view text, const std::vector<Span>& lines, bool inBlock,
                 size_t blockEnd, std::vector<Part>* parts) {
  // Whether git reads every line of the block as a trailer or its
  // continuation, comments aside.
  bool onlyTrailers = inBlock;
  bool top = true;
  for (Span line : lines) {
    std::string_view bytes = Bytes(text, line);
    if (line.Begin < blockEnd && !bytes.starts_with('#')) {
      onlyTrailers = onlyTrailers && (IsGitTrailer(bytes) || (!top && IsGitSpace(bytes[0])));
      top = false;
    }
  }
  for (Span line : lines) {
    std::string_view bytes = Bytes(text, line);
    bool beyond = inBlock && line.Begin >= blockEnd;
    std::optional<Part> part;
    if (!beyond) {
      part = FooterStartingAt(text, line, inBlock, onlyTrailers);
    }
    Part* last = parts->empty() ? nullptr : &parts->back();
    if (part && part->field) {
      // In git's trailers, a second breaking change is kept as it is.
      if (inBlock && part->field == Field::kBreakingChange &&
          std::any_of(parts->begin(), parts->end(),
                      [](const Part& p) { return p.field == Field::kBreakingChange; })) {
        part->field.reset();
      }
      parts->push_back(std::move(*part));
    } else if (!part && !beyond && last != nullptr && last->field && Spec(*last->field).Lines) {
      last->span.End = line.End;
      last->value.append("\n").append(bytes);
    } else if (part || inBlock) {
      parts->push_back(Part{std::nullopt, line, line.Begin, ""});
    } else if (last != nullptr && !last->field && !bytes.empty() && IsGitSpace(bytes[0])) {
      last->span.End = line.End;
    } else {
      return false;
    }
  }
  return true;
}

// An answer's lines in git's trailers go when it is cleared, moved out for
// its several lines, or, for the closed issues but the first line, written
// again. Where git would then read another trailer otherwise or not at all
// (a conflicts list or a comment left at the end, which git passes over; a
// line left to go on with a trailer; too few trailers), no part there is
// an answer: all are kept as they are.
void KeepGitReading(std::string_view text, std::vector<Part>* parts) {
  std::vector<Span> breaking, closes;
  for (const Part& part : *parts) {
    if (part.field == Field::kBreakingChange) {
      breaking.push_back(part.span);
    } else if (part.field == Field::kCloses) {
      closes.push_back(part.span);
    }
  }
  if (breaking.empty() && closes.empty()) {
    return;
  }
  std::span<const Span> closing[] = {{}, closes, closes};
  if (!closes.empty()) {
    closing[1] = closing[1].subspan(1);
  }
  for (bool withBreaking : {false, true}) {
    for (std::span<const Span> issues : closing) {
      std::vector<Span> dropped(issues.begin(), issues.end());
      if (withBreaking) {
        dropped.insert(dropped.end(), breaking.begin(), breaking.end());
      }
      std::sort(dropped.begin(), dropped.end(), [](Span a, Span b) { return a.Begin < b.Begin; });
      if (!dropped.empty() && !KeepsGitTrailers(text, dropped)) {
        for (Part& part : *parts) {
          part.field.reset();
        }
        return;
      }
    }
  }
}

enum class BlockKind { kHeader, kBody, kFooters, kTail };

// A paragraph of the message, or the body's paragraphs.
struct Block {
  BlockKind kind;
  Span span;
  std::vector<Part> parts;  // of footers
  bool git = false;         // git's trailers are here
};

}  // namespace

// The message amended and where its answers stand in it.
struct MessageLayout {
  std::string text;
  AnswerTexts shown;  // what each question starts with
  std::vector<Block> blocks;
  size_t subject = 0;  // where the subject starts in the header
  bool mark = false;   // "!" in the header
  std::string kept;    // as ParsedMessage::Kept
};

namespace {

// The answers' footers must come in the order of the table, the closed
// issues maybe more than once: *after is the first field of those after,
// updated to the first of parts. False when parts do not fit before it.
bool FitsBefore(const std::vector<Part>& parts, std::optional<Field>* after, bool* answered) {
  std::optional<Field> first = *after;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (std::optional<Field> field = part->field) {
      bool again = first && *field == *first;
      if (first && !(*field < *first || (again && *field == Field::kCloses))) {
        return false;
      }
      first = field;
      *answered = true;
    }
  }
  *after = first;
  return true;
}

std::vector<Span> LinesIn(std::string_view text, Span span) {
  std::vector<Span> lines = LinesOf(Bytes(text, span));
  for (Span& line : lines) {
    line.Begin += span.Begin;
    line.End += span.Begin;
  }
  return lines;
}

// The lines an answer of several lines stands on: its first from where the
// answer starts.
std::vector<Span> AnswerLines(std::string_view text, const Part& part) {
  return LinesIn(text, {part.text, part.span.End});
}

// answer with each of its lines that reads as a line of original did when
// shown written as that line was, in order.
std::string Restore(std::string_view answer, std::string_view text,
                    const std::vector<Span>& original) {
  std::unordered_map<std::string, std::vector<size_t>> byShown;
  for (size_t i = 0; i < original.size(); ++i) {
    byShown[Visible(Bytes(text, original[i]))].push_back(i);
  }
  std::unordered_map<std::string, size_t> used;
  std::string out;
  bool first = true;
  for (std::string_view line : SplitLines(answer)) {
    out.append(first ? "" : "\n");
    first = false;
    auto found = byShown.find(std::string(line));
    if (found != byShown.end() && used[found->first] < found->second.size()) {
      out.append(Bytes(text, original[found->second[used[found->first]++]]));
    } else {
      out.append(line);
    }
  }
  if (answer.ends_with('\n')) {
    out.push_back('\n');
  }
  return out;
}

std::optional<std::string_view> Optional(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The message amended with the answers of details: each part whose answer is
// as it started written as it was, the others in their place, or, for an
// answer the message did not have, where this tool writes it, ahead of git's
// trailers; details.Kept that the message does not hold after its trailers.
std::string ComposeOver(const MessageLayout& layout, const CommitDetails& details) {
  const std::string_view text = layout.text;
  std::optional<std::string_view> now[kFieldCount];
  bool edited[kFieldCount];
  for (const FieldSpec& spec : kFields) {
    size_t i = static_cast<size_t>(spec.Id);
    now[i] = AnswerIn(details, spec.Id);
    if (now[i] && now[i]->empty()) {
      now[i].reset();
    }
    edited[i] = now[i] != Optional(layout.shown[spec.Id]);
  }
  auto at = [&](Field field) { return static_cast<size_t>(field); };
  const size_t kB = at(Field::kBreakingChange), kC = at(Field::kCloses);

  struct Out {
    std::string sep, text;
  };
  std::vector<Out> out;
  std::string_view lead = text.substr(0, layout.blocks[0].span.Begin);

  // The header.
  const Block& header = layout.blocks[0];
  bool mark = layout.mark && now[kB].has_value();
  if (!edited[at(Field::kType)] && !edited[at(Field::kScope)] && !edited[at(Field::kSubject)] &&
      mark == layout.mark) {
    out.push_back({"", std::string(Bytes(text, header.span))});
  } else {
    std::string line;
    for (Field field : {Field::kType, Field::kScope}) {
      const FieldSpec& spec = Spec(field);
      if (now[at(field)]) {
        line.append(spec.Prefix).append(*now[at(field)]).append(spec.End);
      }
    }
    line.append(mark ? "!" : "").append(Spec(Field::kSubject).Prefix);
    if (edited[at(Field::kSubject)] || !now[at(Field::kSubject)]) {
      line.append(now[at(Field::kSubject)].value_or(""));
    } else {
      line.append(Bytes(text, {layout.subject, header.span.End}));
    }
    out.push_back({"", std::move(line)});
  }

  // Where each footer answer's first part is, and whether the new text goes
  // there: several lines never go into git's trailers, where a line that is
  // not a trailer could make git read none.
  struct Where {
    size_t block = 0, part = 0;
    bool found = false, inPlace = false;
  };
  Where first[kFieldCount];
  for (size_t b = 0; b < layout.blocks.size(); ++b) {
    const Block& block = layout.blocks[b];
    for (size_t p = 0; p < block.parts.size(); ++p) {
      if (std::optional<Field> field = block.parts[p].field; field && !first[at(*field)].found) {
        bool lines = now[at(*field)] && now[at(*field)]->find('\n') != std::string_view::npos;
        first[at(*field)] = {b, p, true, !(block.git && lines)};
      }
    }
  }
  bool pending[kFieldCount] = {};
  for (size_t f : {kB, kC}) {
    pending[f] = edited[f] && now[f] && !first[f].inPlace;
  }
  auto answerLines = [&](size_t field) {
    std::vector<Span> lines;
    if (first[field].found) {
      lines = AnswerLines(text, layout.blocks[first[field].block].parts[first[field].part]);
    }
    return lines;
  };
  auto newFooter = [&](size_t field) {
    const FieldSpec& spec = kFields[field];
    std::string footer(spec.Prefix);
    footer.append(spec.Lines ? Restore(*now[field], text, answerLines(field))
                             : std::string(*now[field]));
    out.push_back({"\n\n", std::move(footer)});
    pending[field] = false;
  };

  bool bodySeen = false;
  std::optional<size_t> gitOut;  // git's trailers in out
  for (size_t b = 1; b < layout.blocks.size(); ++b) {
    const Block& block = layout.blocks[b];
    std::string sep(text.substr(layout.blocks[b - 1].span.End,
                                block.span.Begin - layout.blocks[b - 1].span.End));
    if (block.kind == BlockKind::kBody) {
      bodySeen = true;
      size_t body = at(Field::kBody);
      if (!edited[body]) {
        out.push_back({sep, std::string(Bytes(text, block.span))});
      } else if (now[body]) {
        out.push_back({sep, Restore(*now[body], text, LinesIn(text, block.span))});
      }
      continue;
    }
    if (!bodySeen && now[at(Field::kBody)]) {
      out.push_back({"\n\n", std::string(*now[at(Field::kBody)])});
      bodySeen = true;
    }
    bool holdsBreaking = std::any_of(block.parts.begin(), block.parts.end(), [](const Part& p) {
      return p.field == Field::kBreakingChange;
    });
    if (pending[kB]) {
      newFooter(kB);
    }
    if (pending[kC] && (!holdsBreaking || block.git)) {
      newFooter(kC);
    }
    if (block.kind == BlockKind::kTail) {
      out.push_back({sep, std::string(Bytes(text, block.span))});
      continue;
    }
    std::vector<std::string> lines;
    for (size_t p = 0; p < block.parts.size(); ++p) {
      const Part& part = block.parts[p];
      size_t field = part.field ? at(*part.field) : 0;
      if (!part.field || !edited[field]) {
        lines.emplace_back(Bytes(text, part.span));
      } else if (now[field] && first[field].block == b && first[field].part == p &&
                 first[field].inPlace) {
        std::string line(text.substr(part.span.Begin, part.text - part.span.Begin));
        line.append(kFields[field].Lines ? Restore(*now[field], text, answerLines(field))
                                         : std::string(*now[field]));
        lines.push_back(std::move(line));
      }
    }
    if (lines.empty()) {
      continue;
    }
    std::string joined;
    for (const std::string& line : lines) {
      joined.append(joined.empty() ? "" : "\n").append(line);
    }
    if (block.git) {
      gitOut = out.size();
    }
    out.push_back({sep, std::move(joined)});
  }
  if (!bodySeen && now[at(Field::kBody)]) {
    out.push_back({"\n\n", std::string(*now[at(Field::kBody)])});
  }
  for (size_t f : {kB, kC}) {
    if (pending[f]) {
      newFooter(f);
    }
  }

  // What the record keeps that the message does not hold.
  std::unordered_map<std::string_view, size_t> held;
  for (std::string_view line : SplitLines(layout.kept)) {
    ++held[line];
  }
  std::string extra;
  for (std::string_view line : SplitLines(details.Kept)) {
    if (held[line] > 0) {
      --held[line];
    } else {
      extra.append(extra.empty() ? "" : "\n").append(line);
    }
  }
  if (!extra.empty()) {
    if (gitOut) {
      out[*gitOut].text.append("\n").append(extra);
    } else {
      out.push_back({"\n\n", std::move(extra)});
    }
  }

  std::string message(lead);
  for (const Out& piece : out) {
    message.append(piece.sep).append(piece.text);
  }
  const Block& last = layout.blocks.back();
  message.append(text.substr(last.span.End));
  return message;
}

}  // namespace

std::string GenerateCommit(const CommitDetails& details) {
  if (details.Amended) {
    return ComposeOver(*details.Amended, details);
  }
  return Compose([&](Field field) { return AnswerIn(details, field); }, details.Kept);
}

ParsedMessage ParseMessage(std::string_view message) {
  ParsedMessage parsed;
  AnswerTexts& answers = parsed.Answers;
  auto layout = std::make_shared<MessageLayout>();
  layout->text = std::string(message);
  std::string_view text = layout->text;

  // The paragraphs, blank lines (to git) apart.
  std::vector<std::vector<Span>> paragraphs;
  bool blank = true;
  for (Span line : LinesOf(text)) {
    if (IsBlank(Bytes(text, line))) {
      blank = true;
      continue;
    }
    if (blank) {
      paragraphs.emplace_back();
    }
    paragraphs.back().push_back(line);
    blank = false;
  }
  if (paragraphs.empty()) {
    return parsed;
  }
  auto spanOf = [](const std::vector<Span>& lines) {
    return Span{lines.front().Begin, lines.back().End};
  };

  Span headerSpan = spanOf(paragraphs[0]);
  Header header = ReadHeader(text, headerSpan);
  answers[Field::kType] = header.type;
  answers[Field::kScope] = header.scope;
  answers[Field::kSubject] = ShownSubject(text, {header.subject, headerSpan.End});
  layout->subject = header.subject;
  layout->mark = header.breaking;
  layout->blocks.push_back({BlockKind::kHeader, headerSpan, {}, false});

  // git's trailers, in the last paragraph but the title.
  Span trailerBlock = GitTrailerBlock(text);
  size_t blockIndex = paragraphs.size();
  if (trailerBlock.Begin < trailerBlock.End) {
    for (size_t i = 1; i < paragraphs.size(); ++i) {
      if (paragraphs[i].front().Begin == trailerBlock.Begin) {
        blockIndex = i;
      }
    }
  }

  // The footers: the paragraphs at the end that consist of footers, the
  // answers' in the order of the table, each once but the closed issues,
  // which may be named in several; git's trailers and what follows them
  // always; trailers alone only in the last paragraph.
  std::vector<Block> footers;
  std::optional<Field> after;
  size_t bodyEnd = paragraphs.size();
  if (blockIndex < paragraphs.size()) {
    for (size_t i = paragraphs.size(); i > blockIndex + 1; --i) {
      footers.push_back(Block{BlockKind::kTail, spanOf(paragraphs[i - 1]), {}, false});
    }
    Block block{BlockKind::kFooters, spanOf(paragraphs[blockIndex]), {}, true};
    ReadFooters(text, paragraphs[blockIndex], true, trailerBlock.End, &block.parts);
    KeepGitReading(text, &block.parts);
    std::optional<Field> earliest;
    for (const Part& part : block.parts) {
      if (part.field && (!earliest || *part.field < *earliest)) {
        earliest = part.field;
      }
    }
    after = earliest;
    footers.push_back(std::move(block));
    bodyEnd = blockIndex;
  }
  for (; bodyEnd > 1; --bodyEnd) {
    std::vector<Part> parts;
    bool answered = false;
    std::optional<Field> next = after;
    if (!ReadFooters(text, paragraphs[bodyEnd - 1], false, 0, &parts) ||
        !FitsBefore(parts, &next, &answered) || (!answered && bodyEnd != paragraphs.size())) {
      break;
    }
    after = next;
    footers.push_back(
        Block{BlockKind::kFooters, spanOf(paragraphs[bodyEnd - 1]), std::move(parts), false});
  }
  std::reverse(footers.begin(), footers.end());  // read from the end

  // The body: everything between the header and the footers, as it is.
  if (bodyEnd > 1) {
    Span body{paragraphs[1].front().Begin, paragraphs[bodyEnd - 1].back().End};
    answers[Field::kBody] = ShownLines(text, LinesIn(text, body));
    layout->blocks.push_back({BlockKind::kBody, body, {}, false});
  }
  for (Block& block : footers) {
    for (const Part& part : block.parts) {
      if (!part.field) {
        if (block.kind == BlockKind::kFooters) {
          parsed.Kept.append(parsed.Kept.empty() ? "" : "\n").append(Bytes(text, part.span));
        }
        continue;
      }
      std::optional<std::string>& answer = answers[*part.field];
      if (*part.field == Field::kCloses) {
        std::optional<std::string> shown = ShownLine(part.value);
        if (shown) {
          answer = answer ? *answer + ", " + *shown : *shown;
        }
      } else if (!answer) {
        answer = ShownLines(text, AnswerLines(text, part));
      }
    }
    layout->blocks.push_back(std::move(block));
  }
  // "!" with no footer saying more: the subject says what breaks.
  if (header.breaking && !answers[Field::kBreakingChange]) {
    answers[Field::kBreakingChange] = answers[Field::kSubject];
  }
  layout->shown = answers;
  layout->kept = parsed.Kept;

  bool required = true;
  for (const FieldSpec& spec : kFields) {
    required = required && (!spec.Required || answers[spec.Id]);
  }
  if (required && !header.breaking) {
    std::string composed = Compose(
        [&](Field field) -> std::optional<std::string_view> { return Optional(answers[field]); },
        parsed.Kept);
    while (message.ends_with('\n')) {
      message.remove_suffix(1);
    }
    std::string_view written = composed;
    while (written.ends_with('\n')) {
      written.remove_suffix(1);
    }
    parsed.Whole = written == message;
  }
  parsed.Layout = std::move(layout);
  return parsed;
}
