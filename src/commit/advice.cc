#include "commit/advice.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <wctype.h>

#include "base/text.h"
#include "terminal/locale.h"

namespace {

using Text32 = std::u32string;

Text32 Decode(std::string_view text) {
  Text32 out;
  while (!text.empty()) {
    char32_t cp = 0;
    size_t n = DecodeUtf8(text, &cp);
    if (n == 0) {
      cp = 0xFFFD;
      n = 1;
    }
    out.push_back(cp);
    text.remove_prefix(n);
  }
  return out;
}

// Unicode's case mappings come from a UTF-8 character type, made once and
// kept for the run; without one only ASCII letters have a case.
locale_t CaseCtype() {
  static const locale_t ctype = OpenUtf8Ctype();
  return ctype;
}

char32_t MapCase(char32_t c, bool upper) {
  if (c < 0x80) {
    if (upper && c >= 'a' && c <= 'z') {
      return c - 'a' + 'A';
    }
    if (!upper && c >= 'A' && c <= 'Z') {
      return c - 'A' + 'a';
    }
    return c;
  }
  locale_t ctype = CaseCtype();
  if (ctype == locale_t{}) {
    return c;
  }
  wint_t w = static_cast<wint_t>(c);
  return static_cast<char32_t>(upper ? towupper_l(w, ctype) : towlower_l(w, ctype));
}

// JavaScript's toUpperCase and toLowerCase, with the one-to-many mappings
// that matter for the letters people write (ß, İ).
Text32 ToUpper(const Text32& text) {
  Text32 out;
  for (char32_t c : text) {
    if (c == 0xDF) {
      out += U"SS";
    } else {
      out.push_back(MapCase(c, true));
    }
  }
  return out;
}

Text32 ToLower(const Text32& text) {
  Text32 out;
  for (char32_t c : text) {
    if (c == 0x130) {
      out += U"i\u0307";
    } else {
      out.push_back(MapCase(c, false));
    }
  }
  return out;
}

Text32 UpperFirst(const Text32& text) {
  if (text.empty()) {
    return text;
  }
  return ToUpper(text.substr(0, 1)) + text.substr(1);
}

// JavaScript's white space, which String.prototype.trim takes off.
bool IsJsSpace(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

Text32 JsTrim(const Text32& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsJsSpace(text[begin])) {
    ++begin;
  }
  while (end > begin && IsJsSpace(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

// Quoted parts (`...`, "...", '...') go before the case is checked: they may
// hold proper names.
Text32 WithoutQuoted(const Text32& text) {
  Text32 out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = text[i];
    if (c == U'`' || c == U'"' || c == U'\'') {
      size_t close = text.find(c, i + 1);
      // A line end stops a quote, as "." in the linter's pattern does.
      size_t line = text.find_first_of(U"\n\r\u2028\u2029", i + 1);
      if (close != Text32::npos && (line == Text32::npos || close < line)) {
        i = close + 1;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

// The string library's letters with and without marks: each of Latin-1's
// and Latin Extended-A's letters becomes its plain Latin letter (or two), and
// combining marks go.
void AppendDeburred(char32_t c, Text32* out) {
  struct Range {
    char32_t First, Last;
    const char32_t* Upper;
    const char32_t* Lower;
  };
  // Latin Extended-A alternates capital and small letters.
  static constexpr Range kRanges[] = {
      {0x100, 0x105, U"A", U"a"}, {0x106, 0x10D, U"C", U"c"},   {0x10E, 0x111, U"D", U"d"},
      {0x112, 0x11B, U"E", U"e"}, {0x11C, 0x123, U"G", U"g"},   {0x124, 0x127, U"H", U"h"},
      {0x128, 0x131, U"I", U"i"}, {0x132, 0x133, U"IJ", U"ij"}, {0x134, 0x135, U"J", U"j"},
      {0x136, 0x137, U"K", U"k"}, {0x139, 0x142, U"L", U"l"},   {0x143, 0x148, U"N", U"n"},
      {0x14A, 0x14B, U"N", U"n"}, {0x14C, 0x151, U"O", U"o"},   {0x152, 0x153, U"Oe", U"oe"},
      {0x154, 0x159, U"R", U"r"}, {0x15A, 0x161, U"S", U"s"},   {0x162, 0x167, U"T", U"t"},
      {0x168, 0x173, U"U", U"u"}, {0x174, 0x175, U"W", U"w"},   {0x176, 0x177, U"Y", U"y"},
      {0x179, 0x17E, U"Z", U"z"},
  };
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x20D0 && c <= 0x20FF)) {
    return;
  }
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
    // À..ÿ: the letter each stands for, capitals first, then small ones.
    using namespace std::literals;
    static constexpr std::u32string_view kLatin1 =
        U"AAAAAA\0CEEEEIIIIDNOOOOO\0OUUUUYTsaaaaaa\0ceeeeiiiidnooooo\0ouuuuyty"sv;
    size_t index = c - 0xC0;
    switch (c) {
      case 0xC6:
        *out += U"Ae";
        return;
      case 0xE6:
        *out += U"ae";
        return;
      case 0xDE:
        *out += U"Th";
        return;
      case 0xFE:
        *out += U"th";
        return;
      case 0xDF:
        *out += U"ss";
        return;
      default:
        out->push_back(kLatin1[index]);
        return;
    }
  }
  if (c == 0x138) {
    *out += U"k";
    return;
  }
  if (c == 0x149) {
    *out += U"'n";
    return;
  }
  if (c == 0x178) {
    *out += U"Y";
    return;
  }
  if (c == 0x17F) {
    *out += U"s";
    return;
  }
  for (const Range& range : kRanges) {
    if (c >= range.First && c <= range.Last) {
      *out += (c - range.First) % 2 == 0 && c != 0x131 ? range.Upper : range.Lower;
      return;
    }
  }
  out->push_back(c);
}

enum class Kind { kUpper, kLower, kDigit, kBreak, kDingbat, kAstral, kMisc };

// How the string library's word pattern sees a character: its capital and
// small letters are Latin-1's only; every other letter, of any script, is
// neither ("misc").
Kind KindOf(char32_t c) {
  if (c >= '0' && c <= '9') {
    return Kind::kDigit;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) {
    return Kind::kUpper;
  }
  if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF)) {
    return Kind::kLower;
  }
  if (c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) || c == 0x1680 ||
      c == 0x180E || c == 0x3000 || c == 0xFEFF) {
    return Kind::kBreak;
  }
  if (c >= 0x2700 && c <= 0x27BF) {
    return Kind::kDingbat;
  }
  return c > 0xFFFF ? Kind::kAstral : Kind::kMisc;
}

bool IsRegional(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool IsWordChar(char32_t c) {
  return c < 0x80 &&
         (IsAsciiLetter(static_cast<char>(c)) || IsAsciiDigit(static_cast<char>(c)) || c == '_');
}

// An ordinal at p ("1st", "22ND"): its end, or 0.
size_t Ordinal(const Text32& s, size_t p, bool upper) {
  const char32_t* suffixes[] = {upper ? U"1ST" : U"1st", upper ? U"2ND" : U"2nd",
                                upper ? U"3RD" : U"3rd"};
  const char32_t* th = upper ? U"TH" : U"th";
  size_t digits = 0;
  while (p + digits < s.size() && KindOf(s[p + digits]) == Kind::kDigit) {
    ++digits;
  }
  auto at = [&](size_t i, std::u32string_view what) {
    return s.size() - i >= what.size() && std::u32string_view(s).substr(i, what.size()) == what;
  };
  for (size_t k = digits + 1; k-- > 0;) {
    size_t t = p + k;
    size_t end = 0;
    for (const char32_t* suffix : suffixes) {
      if (at(t, suffix)) {
        end = t + 3;
        break;
      }
    }
    if (end == 0 && t < s.size() && KindOf(s[t]) == Kind::kDigit && s[t] != '1' && s[t] != '2' &&
        s[t] != '3' && at(t + 1, th)) {
      end = t + 3;
    }
    if (end == 0) {
      continue;
    }
    // Then a word boundary, or a small (capital) letter or "_".
    char32_t next = end < s.size() ? s[end] : 0;
    bool other = upper ? (next >= 'a' && next <= 'z') : (next >= 'A' && next <= 'Z');
    if (end == s.size() || !IsWordChar(next) || other || next == '_') {
      return end;
    }
  }
  return 0;
}

// The words of text as the string library's word pattern finds them, tried
// in its order at each place: a capitalised or small word before a break, a
// capital, or the end; capitals (or letters of no case) before a break, a
// capitalised word or the end; a word of small letters; capitals; ordinals;
// digits; an emoji and what joins it. Anything else parts words.
std::vector<Text32> Words(const Text32& s) {
  std::vector<Text32> words;
  size_t n = s.size();
  auto kind = [&](size_t i) { return i < n ? KindOf(s[i]) : Kind::kBreak; };
  auto run = [&](size_t from, auto test) {
    size_t i = from;
    while (i < n && test(KindOf(s[i]))) {
      ++i;
    }
    return i;
  };
  auto isLower = [](Kind k) { return k == Kind::kLower; };
  auto isUpper = [](Kind k) { return k == Kind::kUpper; };
  auto isMiscUpper = [](Kind k) { return k == Kind::kUpper || k == Kind::kMisc; };
  auto isMiscLower = [](Kind k) { return k == Kind::kLower || k == Kind::kMisc; };
  size_t p = 0;
  while (p < n) {
    size_t end = 0;
    // U? L+ (?= break | U | $)
    {
      size_t q = kind(p) == Kind::kUpper ? p + 1 : p;
      size_t e = run(q, isLower);
      if (e > q && (e == n || kind(e) == Kind::kBreak || kind(e) == Kind::kUpper)) {
        end = e;
      }
    }
    // (U|M)+ (?= break | U(L|M) | $)
    if (end == 0) {
      size_t e = run(p, isMiscUpper);
      for (; e > p; --e) {
        if (e == n || kind(e) == Kind::kBreak ||
            (kind(e) == Kind::kUpper && e + 1 < n && isMiscLower(kind(e + 1)))) {
          end = e;
          break;
        }
      }
    }
    // U? (L|M)+
    if (end == 0) {
      size_t q = kind(p) == Kind::kUpper ? p + 1 : p;
      size_t e = run(q, isMiscLower);
      if (e > q) {
        end = e;
      }
    }
    // U+
    if (end == 0) {
      size_t e = run(p, isUpper);
      if (e > p) {
        end = e;
      }
    }
    if (end == 0) {
      end = Ordinal(s, p, true);
    }
    if (end == 0) {
      end = Ordinal(s, p, false);
    }
    if (end == 0) {
      size_t e = run(p, [](Kind k) { return k == Kind::kDigit; });
      if (e > p) {
        end = e;
      }
    }
    // An emoji: a dingbat, a flag or a character beyond the first plane,
    // with its variation selector, modifier and what zero width joiners add.
    if (end == 0) {
      size_t e = p;
      if (kind(p) == Kind::kDingbat || kind(p) == Kind::kAstral) {
        e = IsRegional(s[p]) && p + 1 < n && IsRegional(s[p + 1]) ? p + 2 : p + 1;
      }
      if (e > p) {
        auto sequenceTail = [&](size_t i) {
          if (i < n && (s[i] == 0xFE0E || s[i] == 0xFE0F)) {
            ++i;
          }
          if (i < n &&
              ((s[i] >= 0x300 && s[i] <= 0x36F) || (s[i] >= 0xFE20 && s[i] <= 0xFE2F) ||
               (s[i] >= 0x20D0 && s[i] <= 0x20FF) || (s[i] >= 0x1F3FB && s[i] <= 0x1F3FF))) {
            ++i;
          }
          return i;
        };
        e = sequenceTail(e);
        while (e + 1 < n && s[e] == 0x200D) {
          size_t j = e + 1;
          j = IsRegional(s[j]) && j + 1 < n && IsRegional(s[j + 1]) ? j + 2 : j + 1;
          e = sequenceTail(j);
        }
        end = e;
      }
    }
    if (end == 0) {
      ++p;
      continue;
    }
    words.push_back(s.substr(p, end - p));
    p = end;
  }
  return words;
}

// The words the string library's case functions join: marks and Latin
// letters with them made plain, apostrophes gone.
std::vector<Text32> CompoundWords(const Text32& text) {
  Text32 plain;
  for (char32_t c : text) {
    AppendDeburred(c, &plain);
  }
  std::erase_if(plain, [](char32_t c) { return c == U'\'' || c == 0x2019; });
  return Words(plain);
}

std::optional<Text32> ToCase(const Text32& input, std::string_view target) {
  if (target == "lower-case" || target == "lowercase" || target == "lowerCase") {
    return ToLower(input);
  }
  if (target == "upper-case" || target == "uppercase") {
    return ToUpper(input);
  }
  if (target == "sentence-case" || target == "sentencecase") {
    return UpperFirst(input);
  }
  bool camel = target == "camel-case";
  bool pascal = target == "pascal-case";
  const char32_t* joint = target == "kebab-case"   ? U"-"
                          : target == "snake-case" ? U"_"
                          : target == "start-case" ? U" "
                          : camel || pascal        ? U""
                                                   : nullptr;
  if (joint == nullptr) {
    return std::nullopt;
  }
  Text32 out;
  std::vector<Text32> words = CompoundWords(input);
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      out += joint;
    }
    if (target == "start-case") {
      out += UpperFirst(words[i]);
    } else if (camel || pascal) {
      out += i > 0 ? UpperFirst(ToLower(words[i])) : ToLower(words[i]);
    } else {
      out += ToLower(words[i]);
    }
  }
  return pascal ? UpperFirst(out) : out;
}

std::string Level(RuleLevel level) { return level == RuleLevel::kError ? "错误: " : "警告: "; }

// The rule of that name when it is in force.
const LintRule* Active(const Conventions& conventions, std::string_view name) {
  auto it = conventions.Rules.find(name);
  if (it == conventions.Rules.end() || it->second.Level == RuleLevel::kOff) {
    return nullptr;
  }
  return &it->second;
}

std::string Joined(const std::vector<std::string>& words, std::string_view between) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) {
      out += between;
    }
    out += word;
  }
  return out;
}

bool Listed(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// "must be" or "must not be" in the notes.
std::string Must(const LintRule& rule) { return rule.Always ? "应为 " : "不应为 "; }

// Whether text is in one of the cases of the rule: nothing when the rule
// names a case the linter does not know.
std::optional<bool> InAnyCase(std::string_view text, const LintRule& rule) {
  bool any = false;
  for (const std::string& target : rule.Words) {
    std::optional<bool> in = InCase(text, target);
    if (!in) {
      return std::nullopt;
    }
    any = any || *in;
  }
  return any;
}

// The parts of a scope list, as the linter splits it: at "/", "\" and ",",
// with one space after a comma.
std::vector<std::string_view> ScopeParts(std::string_view scope) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < scope.size(); ++i) {
    char c = scope[i];
    if (c == '/' || c == '\\' || c == ',') {
      parts.push_back(scope.substr(start, i - start));
      start = i + 1;
      if (c == ',' && start < scope.size() && scope[start] == ' ') {
        ++start;
        ++i;
      }
    }
  }
  parts.push_back(scope.substr(start));
  return parts;
}

void ScopeNotes(const Conventions& conventions, std::string_view scope,
                std::vector<std::string>* notes) {
  if (scope.empty()) {
    return;
  }
  std::vector<std::string_view> parts = ScopeParts(scope);
  if (const LintRule* rule = Active(conventions, "scope-enum"); rule && !rule->Words.empty()) {
    auto listed = [&](std::string_view part) { return Listed(rule->Words, part); };
    bool valid = rule->Always ? std::all_of(parts.begin(), parts.end(), listed) || listed(scope)
                              : std::none_of(parts.begin(), parts.end(), listed) && !listed(scope);
    if (!valid) {
      notes->push_back(Level(rule->Level) + "范围" + (rule->Always ? "应为 " : "不应为 ") +
                       Joined(rule->Words, ", ") + " 之一 (scope-enum)");
    }
  }
  if (const LintRule* rule = Active(conventions, "scope-case"); rule && !rule->Words.empty()) {
    bool known = true;
    bool result = false;
    for (const std::string& target : rule->Words) {
      bool all = true;
      for (std::string_view part : parts) {
        std::optional<bool> in = InCase(part, target);
        known = known && in.has_value();
        all = all && in.value_or(true);
      }
      result = result || all;
    }
    if (known && result != rule->Always) {
      notes->push_back(Level(rule->Level) + "范围" + Must(*rule) + Joined(rule->Words, ", ") +
                       " (scope-case)");
    }
  }
}

// Whether text ends with stop as the linter tests it: its last UTF-16 unit
// is the one unit stop is.
bool EndsWithStop(std::string_view text, std::string_view stop) {
  Text32 last = Decode(text);
  Text32 value = Decode(stop);
  return value.size() == 1 && value[0] <= 0xFFFF && !last.empty() && last.back() == value[0];
}

std::string StopOf(const LintRule& rule) { return rule.Words.empty() ? "." : rule.Words[0]; }

void SubjectNotes(const Conventions& conventions, const AnswerTexts& given,
                  std::string_view subject, std::vector<std::string>* notes) {
  std::string header = given[Field::kType].value_or("");
  if (given[Field::kScope] && !given[Field::kScope]->empty()) {
    header += "(" + *given[Field::kScope] + ")";
  }
  header += ": ";
  header += subject;
  if (const LintRule* rule = Active(conventions, "subject-empty")) {
    // An empty subject is asked for again anyway: only "always" has a say.
    if (rule->Always && !subject.empty()) {
      notes->push_back(Level(rule->Level) + "描述应为空 (subject-empty)");
    }
  }
  if (subject.empty()) {
    return;
  }
  if (const LintRule* rule = Active(conventions, "subject-case");
      rule && !rule->Words.empty() && IsAsciiLetter(subject[0])) {
    std::optional<bool> in = InAnyCase(subject, *rule);
    if (in && *in != rule->Always) {
      notes->push_back(Level(rule->Level) + "描述" + Must(*rule) + Joined(rule->Words, ", ") +
                       " (subject-case)");
    }
  }
  if (const LintRule* rule = Active(conventions, "subject-full-stop")) {
    // The header ends in an ellipsis, not a full stop.
    bool stop = EndsWithStop(header, StopOf(*rule)) && !header.ends_with("...");
    if (stop != rule->Always) {
      notes->push_back(Level(rule->Level) + "描述" + (rule->Always ? "应以" : "不应以") + " \"" +
                       StopOf(*rule) + "\" 结尾 (subject-full-stop)");
    }
  }
  if (const LintRule* rule = Active(conventions, "header-full-stop")) {
    if (EndsWithStop(header, StopOf(*rule)) != rule->Always) {
      notes->push_back(Level(rule->Level) + "标题" + (rule->Always ? "应以" : "不应以") + " \"" +
                       StopOf(*rule) + "\" 结尾 (header-full-stop)");
    }
  }
}

}  // namespace

std::optional<bool> InCase(std::string_view text, std::string_view target) {
  Text32 input = JsTrim(WithoutQuoted(Decode(text)));
  std::optional<Text32> transformed = ToCase(input, target);
  if (!transformed) {
    return std::nullopt;
  }
  if (transformed->empty() || ((*transformed)[0] >= '0' && (*transformed)[0] <= '9')) {
    return true;
  }
  return *transformed == input;
}

std::optional<size_t> LengthLimit(const Conventions* conventions, Field field) {
  constexpr size_t kUsual = 100;
  if (conventions == nullptr) {
    return kUsual;
  }
  std::string_view name = Spec(field).InHeader    ? "header-max-length"
                          : field == Field::kBody ? "body-max-line-length"
                                                  : "footer-max-line-length";
  auto it = conventions->Rules.find(name);
  if (it == conventions->Rules.end()) {
    // A rule left unread in a file that could not be read may still be set.
    return conventions->Unread.empty() ? std::nullopt : std::optional<size_t>(kUsual);
  }
  const LintRule& rule = it->second;
  if (rule.Level == RuleLevel::kOff || !rule.Number || *rule.Number < 0) {
    return std::nullopt;
  }
  return static_cast<size_t>(*rule.Number);
}

std::vector<std::string> AdviceNotes(const Conventions& conventions, Field field,
                                     const AnswerTexts& given, std::string_view answer) {
  std::vector<std::string> notes;
  if (field == Field::kType) {
    if (const LintRule* rule = Active(conventions, "type-enum");
        rule && !rule->Words.empty() && !answer.empty() &&
        Listed(rule->Words, answer) != rule->Always) {
      notes.push_back(Level(rule->Level) + "本仓库的提交规则" +
                      (rule->Always ? "只接受类型 " : "不接受类型 ") + Joined(rule->Words, ", ") +
                      " (type-enum)");
    }
  } else if (field == Field::kScope) {
    ScopeNotes(conventions, answer, &notes);
  } else if (field == Field::kSubject) {
    SubjectNotes(conventions, given, answer, &notes);
  }
  return notes;
}
