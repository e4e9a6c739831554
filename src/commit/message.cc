// The message: composed from the answers, and read back into them.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "base/text.h"
#include "commit/commit.h"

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

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The paragraphs of message, each from the start of its first line to the
// end of its last, as they stand in it; blank lines part them.
std::vector<std::string_view> Paragraphs(std::string_view message) {
  std::vector<std::string_view> paragraphs;
  const char* begin = nullptr;
  const char* end = nullptr;
  for (std::string_view line : SplitLines(message)) {
    if (IsBlank(line)) {
      if (begin != nullptr) {
        paragraphs.emplace_back(begin, static_cast<size_t>(end - begin));
        begin = nullptr;
      }
      continue;
    }
    if (begin == nullptr) {
      begin = line.data();
    }
    end = line.data() + line.size();
  }
  if (begin != nullptr) {
    paragraphs.emplace_back(begin, static_cast<size_t>(end - begin));
  }
  return paragraphs;
}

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

// Reads the header paragraph, "type(scope)!: subject" with the scope and "!"
// optional (the scope ends at the first ")" a separator follows), into
// answers; a first line of another form is all subject. The lines after the
// first go on with the subject, joined by a space as git joins them. Returns
// whether "!" marks a breaking change.
bool ReadHeader(std::string_view paragraph, AnswerTexts* answers) {
  std::vector<std::string_view> lines = SplitLines(paragraph);
  std::string_view line = lines[0];
  size_t typeEnd = 0;
  while (typeEnd < line.size() && IsAsciiLetter(line[typeEnd])) {
    ++typeEnd;
  }
  bool breaking = false;
  size_t separator = 0, at = typeEnd;
  std::string_view scope;
  if (typeEnd > 0 && typeEnd < line.size() && line[typeEnd] == '(') {
    for (size_t close = line.find(')', typeEnd + 1); close != std::string_view::npos;
         close = line.find(')', close + 1)) {
      if ((separator = SeparatorAt(line.substr(close + 1), &breaking)) != 0) {
        scope = line.substr(typeEnd + 1, close - typeEnd - 1);
        at = close + 1;
        break;
      }
    }
  } else if (typeEnd > 0) {
    separator = SeparatorAt(line.substr(typeEnd), &breaking);
  }
  std::string subject;
  if (separator != 0) {
    (*answers)[Field::kType] = std::string(line.substr(0, typeEnd));
    if (!Trim(scope).empty()) {
      (*answers)[Field::kScope] = std::string(Trim(scope));
    }
    subject = Trim(line.substr(at + separator));
  } else {
    subject = Trim(line);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!subject.empty()) {
      subject.push_back(' ');
    }
    subject.append(Trim(lines[i]));
  }
  if (!subject.empty()) {
    (*answers)[Field::kSubject] = std::move(subject);
  }
  return breaking;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view lower) {
  return std::equal(a.begin(), a.end(), lower.begin(), lower.end(),
                    [](char x, char y) { return (IsAsciiLetter(x) ? x | 0x20 : x) == y; });
}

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
// keyword in any case ("Closes", "Fixes", "Resolved", ...), maybe a colon,
// and references apart by commas or blanks.
std::optional<std::string> ClosedIssues(std::string_view line) {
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
  if (rest.starts_with(':')) {
    rest.remove_prefix(1);
  }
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

// Whether line is a trailer as git recognises it, "Token: value" (the token
// of ASCII letters, digits and hyphens), or a footer "Token #value".
bool IsTrailer(std::string_view line) {
  size_t end = 0;
  while (end < line.size() &&
         (IsAsciiLetter(line[end]) || IsAsciiDigit(line[end]) || line[end] == '-')) {
    ++end;
  }
  std::string_view rest = line.substr(end);
  return end > 0 && rest.size() > 2 && (rest.starts_with(": ") || rest.starts_with(" #"));
}

// One footer: the text of an answer's, or a trailer's lines kept as they are.
struct FooterItem {
  std::optional<Field> field;
  std::string text;
};

// The footer a line starts: one of an answer's (its field's prefix, or
// another way it is written), or a trailer.
std::optional<FooterItem> FooterStartingAt(std::string_view line) {
  for (const FieldSpec& spec : kFields) {
    if (!spec.InHeader && !spec.Prefix.empty() && line.size() > spec.Prefix.size() &&
        line.starts_with(spec.Prefix)) {
      return FooterItem{spec.Id, std::string(line.substr(spec.Prefix.size()))};
    }
  }
  // The form git's trailers allow.
  constexpr std::string_view kBreaking = "BREAKING-CHANGE: ";
  if (line.size() > kBreaking.size() && line.starts_with(kBreaking)) {
    return FooterItem{Field::kBreakingChange, std::string(line.substr(kBreaking.size()))};
  }
  if (std::optional<std::string> issues = ClosedIssues(line)) {
    return FooterItem{Field::kCloses, std::move(*issues)};
  }
  if (IsTrailer(line)) {
    return FooterItem{std::nullopt, std::string(line)};
  }
  return std::nullopt;
}

// The footers paragraph consists of, in order; false when a line neither
// starts one nor goes on with the one before: a line that starts with a
// blank goes on with a trailer, and any line with an answer of several
// lines.
bool ReadFooters(std::string_view paragraph, std::vector<FooterItem>* items) {
  for (std::string_view line : SplitLines(paragraph)) {
    if (std::optional<FooterItem> item = FooterStartingAt(line)) {
      items->push_back(std::move(*item));
      continue;
    }
    if (items->empty()) {
      return false;
    }
    FooterItem& last = items->back();
    bool indented = line.starts_with(' ') || line.starts_with('\t');
    if (last.field ? !Spec(*last.field).Lines : !indented) {
      return false;
    }
    last.text.push_back('\n');
    last.text.append(line);
  }
  return true;
}

}  // namespace

std::string GenerateCommit(const CommitDetails& details) {
  return Compose([&](Field field) { return AnswerIn(details, field); }, details.Kept);
}

ParsedMessage ParseMessage(std::string_view message) {
  ParsedMessage parsed;
  AnswerTexts& answers = parsed.Answers;
  std::vector<std::string_view> paragraphs = Paragraphs(message);
  if (paragraphs.empty()) {
    return parsed;
  }
  bool breakingMark = ReadHeader(paragraphs[0], &answers);
  std::span<const std::string_view> rest = std::span(paragraphs).subspan(1);

  // The footers: the paragraphs at the end that consist of footers, the
  // answers' in the order of the table, each once but the closed issues,
  // which may be named in several. Trailers alone are git's only in the last
  // paragraph.
  std::vector<FooterItem> footers;
  std::optional<Field> earliest;  // of the answers' footers taken
  size_t bodyEnd = rest.size();
  for (; bodyEnd > 0; --bodyEnd) {
    std::vector<FooterItem> items;
    if (!ReadFooters(rest[bodyEnd - 1], &items)) {
      break;
    }
    bool fits = true, answered = false;
    std::optional<Field> after = earliest;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      if (std::optional<Field> field = item->field) {
        bool again = after && *field == *after;
        fits = fits && (!after || *field < *after || (again && *field == Field::kCloses));
        after = field;
        answered = true;
      }
    }
    if (!fits || (!answered && bodyEnd != rest.size())) {
      break;
    }
    earliest = after;
    footers.insert(footers.begin(), std::make_move_iterator(items.begin()),
                   std::make_move_iterator(items.end()));
  }
  for (FooterItem& item : footers) {
    if (!item.field) {
      if (!parsed.Kept.empty()) {
        parsed.Kept.push_back('\n');
      }
      parsed.Kept.append(item.text);
    } else if (std::optional<std::string>& answer = answers[*item.field]) {
      answer->append(", ").append(item.text);
    } else {
      answer = std::move(item.text);
    }
  }

  // The body: everything between the header and the footers, as it is.
  if (bodyEnd > 0) {
    const char* end = rest[bodyEnd - 1].data() + rest[bodyEnd - 1].size();
    answers[Field::kBody] = std::string(rest[0].data(), end);
  }
  // "!" with no footer saying more: the subject says what breaks.
  if (breakingMark && !answers[Field::kBreakingChange]) {
    answers[Field::kBreakingChange] = answers[Field::kSubject];
  }

  bool required = true;
  for (const FieldSpec& spec : kFields) {
    required = required && (!spec.Required || answers[spec.Id]);
  }
  if (required && !breakingMark) {
    std::string composed = Compose(
        [&](Field field) -> std::optional<std::string_view> {
          return answers[field] ? std::optional<std::string_view>(*answers[field]) : std::nullopt;
        },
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
  return parsed;
}
