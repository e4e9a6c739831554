#include "commit/js_literal.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = DataValue::Kind;

// ---- Characters ----

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80           ? 0
                    : (c >> 5) == 0x6  ? 1
                    : (c >> 4) == 0xe  ? 2
                    : (c >> 3) == 0x1e ? 3
                                       : 9;
    if (n == 9 || text.size() - i <= n) {
      return false;
    }
    std::uint32_t cp = n == 0 ? c : n == 1 ? c & 0x1f : n == 2 ? c & 0x0f : c & 0x07;
    for (std::size_t k = 1; k <= n; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d >> 6) != 0x2) {
        return false;
      }
      cp = (cp << 6) | (d & 0x3f);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

void AppendUtf8(std::string* out, std::uint32_t cp) {
  if (cp >= 0xd800 && cp <= 0xdfff) {
    cp = 0xfffd;  // a surrogate alone, as JavaScript's text would hold it
  }
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xc0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xe0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    *out += static_cast<char>(0xf0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    *out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// The length of the white space or line end beyond ASCII at the start of s
// (JavaScript's: no-break space, the BOM, U+1680, U+2000 to U+200A, the line
// and paragraph separators, U+202F, U+205F, U+3000); 0 when there is none.
std::size_t UnicodeSpace(std::string_view s, bool* lineEnd) {
  *lineEnd = false;
  if (s.starts_with("\xc2\xa0")) {
    return 2;
  }
  if (s.size() < 3) {
    return 0;
  }
  unsigned char a = static_cast<unsigned char>(s[0]);
  unsigned char b = static_cast<unsigned char>(s[1]);
  unsigned char c = static_cast<unsigned char>(s[2]);
  if (a == 0xe2 && b == 0x80 && (c == 0xa8 || c == 0xa9)) {
    *lineEnd = true;
    return 3;
  }
  bool space = (a == 0xef && b == 0xbb && c == 0xbf) || (a == 0xe1 && b == 0x9a && c == 0x80) ||
               (a == 0xe2 && b == 0x80 && (c <= 0x8a || c == 0xaf)) ||
               (a == 0xe2 && b == 0x81 && c == 0x9f) || (a == 0xe3 && b == 0x80 && c == 0x80);
  return space ? 3 : 0;
}

bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}
bool IsNamePart(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// ---- Tokens ----

enum class Tok { kName, kPunct, kString, kTemplate, kNumber, kRegex, kEnd };

struct Token {
  Tok Type = Tok::kEnd;
  std::string_view Raw;
  std::string Text;  // a string's or a template's value
  double Number = 0;
  bool NewlineBefore = false;
  bool Substitution = false;  // a template with ${…}
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  // All the tokens, kEnd last; false when the text cannot be split into
  // them (an unclosed string or comment, a stray character).
  bool Run(std::vector<Token>* out) {
    if (s_.starts_with("#!")) {
      while (i_ < s_.size() && s_[i_] != '\n') {
        ++i_;
      }
    }
    for (;;) {
      bool newline = false;
      if (!SkipSpace(&newline)) {
        return false;
      }
      Token t;
      t.NewlineBefore = newline;
      if (i_ >= s_.size()) {
        out->push_back(std::move(t));
        return true;
      }
      std::size_t start = i_;
      char c = s_[i_];
      bool ok = true;
      if (IsNameStart(static_cast<unsigned char>(c))) {
        bool lineEnd = false;
        while (i_ < s_.size() && IsNamePart(static_cast<unsigned char>(s_[i_])) &&
               UnicodeSpace(s_.substr(i_), &lineEnd) == 0) {
          ++i_;
        }
        t.Type = Tok::kName;
      } else if (IsDigit(c) || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) {
        ok = Number(&t);
      } else if (c == '"' || c == '\'') {
        t.Type = Tok::kString;
        ok = String(c, &t.Text);
      } else if (c == '`') {
        t.Type = Tok::kTemplate;
        ok = Template(&t);
      } else if (c == '/' && RegexMayStart(*out)) {
        t.Type = Tok::kRegex;
        ok = Regex();
      } else {
        t.Type = Tok::kPunct;
        for (std::string_view p : {"...", "=>", "?.", "??", "==", "!=", "<=", ">=", "&&", "||"}) {
          if (s_.substr(i_).starts_with(p)) {
            i_ += p.size();
            break;
          }
        }
        if (i_ == start) {
          ++i_;
        }
      }
      if (!ok) {
        return false;
      }
      t.Raw = s_.substr(start, i_ - start);
      out->push_back(std::move(t));
    }
  }

 private:
  bool SkipSpace(bool* newline) {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n' || c == '\r') {
        *newline = true;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
        ++i_;
      } else if (bool lineEnd = false; std::size_t n = UnicodeSpace(s_.substr(i_), &lineEnd)) {
        *newline = *newline || lineEnd;
        i_ += n;
      } else if (s_.substr(i_).starts_with("//")) {
        while (i_ < s_.size() && s_[i_] != '\n') {
          ++i_;
        }
      } else if (s_.substr(i_).starts_with("/*")) {
        std::size_t end = s_.find("*/", i_ + 2);
        if (end == std::string_view::npos) {
          return false;
        }
        if (s_.substr(i_, end - i_).find('\n') != std::string_view::npos) {
          *newline = true;
        }
        i_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // After a value a slash divides; elsewhere it opens a regular expression.
  static bool RegexMayStart(const std::vector<Token>& before) {
    if (before.empty()) {
      return true;
    }
    const Token& t = before.back();
    if (t.Type == Tok::kName) {
      for (std::string_view word : {"return", "typeof", "case", "do", "else", "in", "of", "new",
                                    "delete", "void", "throw", "instanceof", "yield", "await"}) {
        if (t.Raw == word) {
          return true;
        }
      }
      return false;
    }
    if (t.Type == Tok::kPunct) {
      return t.Raw != ")" && t.Raw != "]";
    }
    return false;
  }

  bool Number(Token* t) {
    t->Type = Tok::kNumber;
    std::string digits;
    int base = 10;
    if (s_[i_] == '0' && i_ + 1 < s_.size()) {
      char p = static_cast<char>(s_[i_ + 1] | 0x20);
      base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
      if (base != 10) {
        i_ += 2;
      }
    }
    while (i_ < s_.size()) {
      char c = s_[i_];
      bool part = base == 10 ? (IsDigit(c) || c == '.' || c == 'e' || c == 'E' ||
                                ((c == '+' || c == '-') && !digits.empty() &&
                                 (digits.back() == 'e' || digits.back() == 'E')))
                             : HexValue(c) >= 0 && HexValue(c) < base;
      if (c == '_') {
        ++i_;
        continue;
      }
      if (!part) {
        break;
      }
      digits += c;
      ++i_;
    }
    if (i_ < s_.size() && s_[i_] == 'n') {
      ++i_;  // a BigInt: its digits are the number
    }
    if (i_ < s_.size() && IsNamePart(static_cast<unsigned char>(s_[i_]))) {
      return false;
    }
    if (base != 10) {
      unsigned long long n = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
      if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return false;
      }
      t->Number = static_cast<double>(n);
      return true;
    }
    if (digits.starts_with('.')) {
      digits.insert(digits.begin(), '0');
    }
    if (digits.ends_with('.')) {
      digits.pop_back();
    }
    std::optional<double> n = DecimalNumber(digits);
    t->Number = n.value_or(0);
    return n.has_value();
  }

  // One escape after a backslash, appended to out.
  bool Escape(std::string* out) {
    if (i_ >= s_.size()) {
      return false;
    }
    char c = s_[i_++];
    switch (c) {
      case 'n':
        *out += '\n';
        return true;
      case 't':
        *out += '\t';
        return true;
      case 'r':
        *out += '\r';
        return true;
      case 'b':
        *out += '\b';
        return true;
      case 'f':
        *out += '\f';
        return true;
      case 'v':
        *out += '\v';
        return true;
      case '0':
        *out += '\0';
        return true;
      case '\r':
        if (i_ < s_.size() && s_[i_] == '\n') {
          ++i_;
        }
        return true;
      case '\n':
        return true;  // a line continued
      case 'x': {
        if (i_ + 2 > s_.size() || HexValue(s_[i_]) < 0 || HexValue(s_[i_ + 1]) < 0) {
          return false;
        }
        AppendUtf8(out, static_cast<std::uint32_t>(HexValue(s_[i_]) * 16 + HexValue(s_[i_ + 1])));
        i_ += 2;
        return true;
      }
      case 'u': {
        std::uint32_t cp = 0;
        if (!CodeUnit(&cp)) {
          return false;
        }
        // A pair of surrogates written as two escapes is one character.
        if (cp >= 0xd800 && cp <= 0xdbff && s_.substr(i_).starts_with("\\u")) {
          std::size_t at = i_;
          i_ += 2;
          std::uint32_t low = 0;
          if (CodeUnit(&low) && low >= 0xdc00 && low <= 0xdfff) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          } else {
            i_ = at;
          }
        }
        AppendUtf8(out, cp);
        return true;
      }
      default:
        *out += c;  // \\ \' \" and any other character as itself
        return true;
    }
  }

  // \uXXXX or \u{X…} after the u.
  bool CodeUnit(std::uint32_t* cp) {
    *cp = 0;
    if (i_ < s_.size() && s_[i_] == '{') {
      ++i_;
      int digits = 0;
      while (i_ < s_.size() && s_[i_] != '}') {
        int h = HexValue(s_[i_++]);
        if (h < 0 || ++digits > 6) {
          return false;
        }
        *cp = *cp * 16 + static_cast<std::uint32_t>(h);
      }
      if (i_ >= s_.size() || digits == 0 || *cp > 0x10ffff) {
        return false;
      }
      ++i_;
      return true;
    }
    for (int k = 0; k < 4; ++k) {
      int h = i_ < s_.size() ? HexValue(s_[i_]) : -1;
      if (h < 0) {
        return false;
      }
      *cp = *cp * 16 + static_cast<std::uint32_t>(h);
      ++i_;
    }
    return true;
  }

  bool String(char quote, std::string* out) {
    ++i_;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == quote) {
        return true;
      }
      if (c == '\n') {
        return false;
      }
      if (c == '\\') {
        if (!Escape(out)) {
          return false;
        }
      } else {
        *out += c;
      }
    }
    return false;
  }

  bool Template(Token* t) {
    ++i_;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '`') {
        return true;
      }
      if (c == '\\') {
        if (!Escape(&t->Text)) {
          return false;
        }
      } else if (c == '$' && i_ < s_.size() && s_[i_] == '{') {
        // Code inside: its end is found, its value never.
        t->Substitution = true;
        ++i_;
        if (!SkipCode()) {
          return false;
        }
      } else {
        t->Text += c;
      }
    }
    return false;
  }

  // Passes over code up to the } that closes a template's ${.
  bool SkipCode() {
    int depth = 0;
    while (i_ < s_.size()) {
      bool newline = false;
      if (!SkipSpace(&newline) || i_ >= s_.size()) {
        return false;
      }
      char c = s_[i_];
      if (c == '}' && depth == 0) {
        ++i_;
        return true;
      }
      if (c == '{') {
        ++depth;
        ++i_;
      } else if (c == '}') {
        --depth;
        ++i_;
      } else if (c == '"' || c == '\'') {
        std::string ignored;
        if (!String(c, &ignored)) {
          return false;
        }
      } else if (c == '`') {
        Token ignored;
        if (++nested_ > kMaxDataDepth || !Template(&ignored)) {
          return false;
        }
        --nested_;
      } else {
        ++i_;
      }
    }
    return false;
  }

  bool Regex() {
    ++i_;
    bool inClass = false;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '\n') {
        return false;
      }
      if (c == '\\') {
        ++i_;
      } else if (c == '[') {
        inClass = true;
      } else if (c == ']') {
        inClass = false;
      } else if (c == '/' && !inClass) {
        while (i_ < s_.size() && IsNamePart(static_cast<unsigned char>(s_[i_]))) {
          ++i_;
        }
        return true;
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int nested_ = 0;
};

// ---- Values ----

DataValue Unknown() { return DataValue{.Type = Kind::kUnknown}; }

std::size_t CountValues(const DataValue& v) {
  std::size_t n = 1;
  for (const DataValue& item : v.Items) {
    n += CountValues(item);
  }
  return n;
}

// What a module imports that is known as data: the linter's severities.
std::optional<DataValue> KnownImport(std::string_view module, std::string_view name) {
  if (module != "@commitlint/types") {
    return std::nullopt;
  }
  MapBuilder levels;
  levels.Set("Disabled", DataValue{.Type = Kind::kNumber, .Number = 0});
  levels.Set("Warning", DataValue{.Type = Kind::kNumber, .Number = 1});
  levels.Set("Error", DataValue{.Type = Kind::kNumber, .Number = 2});
  if (name == "RuleConfigSeverity") {
    return levels.Take();
  }
  if (name == "*") {  // import * as types
    MapBuilder all;
    all.Set("RuleConfigSeverity", levels.Take());
    DataValue v = all.Take();
    v.Partial = true;  // its other names are code
    return v;
  }
  return std::nullopt;
}

// A name bound at the top of the module.
struct Binding {
  std::size_t Init = 0;  // the token its value starts at; 0: not data
  std::optional<DataValue> Imported;
};

class Reader {
 public:
  explicit Reader(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  std::optional<DataValue> Run() {
    while (!failed_ && !At(Tok::kEnd)) {
      Statement();
    }
    if (failed_ || !exported_.has_value()) {
      return std::nullopt;
    }
    resolving_ = true;
    values_ = 0;
    DataValue value = Unknown();
    if (exported_->Name.empty()) {
      pos_ = exported_->Init;
      value = Expression(0);
    } else {
      value = Resolve(exported_->Name, 0);
    }
    if (exported_->ViaModule && tainted_.contains("module")) {
      value = Unknown();
    }
    if (failed_) {
      return std::nullopt;
    }
    return value;
  }

 private:
  struct Export {
    std::size_t Init = 0;
    std::string Name;  // a binding exported by name
    bool ViaModule = false;
  };

  // ---- Tokens ----
  const Token& Peek(std::size_t ahead = 0) const {
    std::size_t at = pos_ + ahead;
    return at < t_.size() ? t_[at] : t_.back();
  }
  bool At(Tok type) const { return Peek().Type == type; }
  bool AtPunct(std::string_view p, std::size_t ahead = 0) const {
    return Peek(ahead).Type == Tok::kPunct && Peek(ahead).Raw == p;
  }
  bool AtName(std::string_view n, std::size_t ahead = 0) const {
    return Peek(ahead).Type == Tok::kName && Peek(ahead).Raw == n;
  }
  void Next() {
    if (pos_ + 1 < t_.size()) {
      ++pos_;
    }
  }
  bool Eat(std::string_view p) {
    if (AtPunct(p)) {
      Next();
      return true;
    }
    return false;
  }
  void Fail() { failed_ = true; }

  static bool Opens(const Token& t) {
    return t.Type == Tok::kPunct && (t.Raw == "(" || t.Raw == "[" || t.Raw == "{");
  }
  static bool Closes(const Token& t) {
    return t.Type == Tok::kPunct && (t.Raw == ")" || t.Raw == "]" || t.Raw == "}");
  }
  // Words that begin a statement of their own on a new line.
  static bool StartsStatement(const Token& t) {
    if (t.Type != Tok::kName) {
      return false;
    }
    for (std::string_view w :
         {"import", "export", "const", "let", "var", "module", "exports", "function", "class",
          "type", "interface", "async", "declare", "enum", "if", "for", "while", "try", "return"}) {
      if (t.Raw == w) {
        return true;
      }
    }
    return false;
  }

  // Passes over the rest of an expression: up to a comma or a closing
  // bracket at this level, a semicolon, or a new statement. names gets the
  // names passed.
  void SkipExpression(std::set<std::string, std::less<>>* names = nullptr, bool statement = false) {
    int depth = 0;
    std::size_t first = pos_;
    while (!At(Tok::kEnd)) {
      const Token& t = Peek();
      if (depth == 0) {
        if (t.Type == Tok::kPunct && (t.Raw == ";" || (!statement && t.Raw == ","))) {
          break;
        }
        if (Closes(t)) {
          if (statement) {
            Fail();  // a bracket closed that was never opened
          }
          break;
        }
        if (pos_ != first && t.NewlineBefore && StartsStatement(t)) {
          break;
        }
      }
      if (Opens(t)) {
        ++depth;
      } else if (Closes(t)) {
        --depth;
      }
      if (names != nullptr && t.Type == Tok::kName) {
        names->emplace(t.Raw);
      }
      Next();
    }
    if (depth != 0) {
      Fail();
    }
  }

  // Passes over a type: after "as", "satisfies" or a name's ":".
  void SkipType() {
    int depth = 0;
    std::size_t first = pos_;
    while (!At(Tok::kEnd)) {
      const Token& t = Peek();
      if (depth == 0) {
        if (t.Type == Tok::kPunct && (t.Raw == ";" || t.Raw == "," || t.Raw == "=")) {
          break;
        }
        if (Closes(t) || (t.Type == Tok::kPunct && t.Raw == ">")) {
          break;
        }
        if (pos_ != first && t.NewlineBefore && StartsStatement(t)) {
          break;
        }
        // A new line ends a type unless an operator carries it on.
        if (pos_ != first && t.NewlineBefore && t.Type == Tok::kName &&
            t_[pos_ - 1].Type != Tok::kPunct) {
          break;
        }
      }
      if (Opens(t) || (t.Type == Tok::kPunct && t.Raw == "<")) {
        ++depth;
      } else if (Closes(t) || (t.Type == Tok::kPunct && t.Raw == ">")) {
        --depth;
      }
      Next();
    }
  }

  // ---- Statements ----
  void Statement() {
    if (Eat(";")) {
      return;
    }
    if (AtName("import") && !AtPunct("(", 1) && !AtPunct(".", 1)) {
      Import();
    } else if (AtName("export")) {
      ExportStatement();
    } else if ((AtName("const") || AtName("let") || AtName("var")) &&
               (Peek(1).Type == Tok::kName || AtPunct("{", 1) || AtPunct("[", 1))) {
      Next();
      Declarations();
    } else if (AtName("module") && AtPunct(".", 1) && AtName("exports", 2) && AtPunct("=", 3)) {
      pos_ += 4;
      SetExport(Export{.Init = pos_, .ViaModule = true});
    } else if (At(Tok::kString) &&
               (AtPunct(";", 1) || Peek(1).NewlineBefore || Peek(1).Type == Tok::kEnd)) {
      Next();  // a directive: "use strict"
    } else {
      // Code: whatever it names may be changed by it.
      std::set<std::string, std::less<>> names;
      std::size_t before = pos_;
      SkipExpression(&names, true);
      if (pos_ == before) {
        Next();
      }
      for (const std::string& name : names) {
        tainted_.insert(name);
      }
    }
    Eat(";");
  }

  void SetExport(Export e) {
    pos_ = e.Init;
    if (e.Name.empty()) {
      DataValue ignored = Expression(0);  // only its end, for now
    }
    exported_ = std::move(e);
  }

  void ExportStatement() {
    Next();
    if (AtName("default")) {
      Next();
      SetExport(Export{.Init = pos_});
    } else if (AtPunct("=")) {
      Next();
      SetExport(Export{.Init = pos_, .ViaModule = false});
    } else if (AtName("const") || AtName("let") || AtName("var")) {
      Next();
      Declarations();
    } else if (AtPunct("{")) {
      // export { config as default }
      Next();
      while (!failed_ && !AtPunct("}") && !At(Tok::kEnd)) {
        if (Peek().Type != Tok::kName) {
          Fail();
          return;
        }
        std::string name(Peek().Raw);
        Next();
        if (AtName("as")) {
          Next();
          if (AtName("default")) {
            exported_ = Export{.Name = name};
          }
          Next();
        }
        Eat(",");
      }
      if (!Eat("}")) {
        Fail();
        return;
      }
      if (AtName("from")) {  // re-exported from elsewhere: not data
        exported_.reset();
        Next();
        Next();
      }
    } else {
      std::set<std::string, std::less<>> names;
      SkipExpression(&names, true);
      for (const std::string& n : names) {
        tainted_.insert(n);
      }
    }
  }

  void Import() {
    Next();
    if (At(Tok::kString)) {  // import "side-effect";
      Next();
      return;
    }
    bool typeOnly = AtName("type") && !AtPunct(",", 1) && !AtName("from", 1);
    if (typeOnly) {
      Next();
    }
    std::vector<std::pair<std::string, std::string>> names;  // local, imported
    if (Peek().Type == Tok::kName && !AtName("from")) {
      names.emplace_back(std::string(Peek().Raw), "default");
      Next();
      if (AtPunct("=")) {  // import x = require("…")
        tainted_.insert(names.back().first);
        Next();
        SkipExpression();
        return;
      }
      Eat(",");
    }
    if (Eat("*")) {
      if (!AtName("as")) {
        Fail();
        return;
      }
      Next();
      names.emplace_back(std::string(Peek().Raw), "*");
      Next();
    } else if (Eat("{")) {
      while (!failed_ && !AtPunct("}") && !At(Tok::kEnd)) {
        bool typeName = AtName("type") && Peek(1).Type == Tok::kName && !AtName("as", 1);
        if (typeName) {
          Next();
        }
        std::string imported(Peek().Raw);
        Next();
        std::string local = imported;
        if (AtName("as")) {
          Next();
          local = std::string(Peek().Raw);
          Next();
        }
        if (!typeName) {
          names.emplace_back(local, imported);
        }
        if (!Eat(",") && !AtPunct("}")) {
          Fail();
          return;
        }
      }
      if (!Eat("}")) {
        Fail();
        return;
      }
    }
    if (!AtName("from") || Peek(1).Type != Tok::kString) {
      Fail();
      return;
    }
    Next();
    std::string module = Peek().Text;
    Next();
    if (AtName("with") || AtName("assert")) {  // import attributes
      Next();
      SkipExpression();
    }
    for (auto& [local, imported] : names) {
      Binding b;
      if (!typeOnly) {
        b.Imported = KnownImport(module, imported);
      }
      bindings_[local] = std::move(b);
    }
  }

  // After const, let or var: name [: type] = value, …
  void Declarations() {
    for (;;) {
      if (AtPunct("{") || AtPunct("[")) {
        Destructure();
      } else if (Peek().Type == Tok::kName) {
        std::string name(Peek().Raw);
        Next();
        if (AtPunct("!")) {
          Next();
        }
        if (Eat(":")) {
          SkipType();
        }
        Binding b;
        if (Eat("=")) {
          b.Init = pos_;
          DataValue ignored = Expression(0);
        }
        bindings_[name] = std::move(b);
      } else {
        Fail();
        return;
      }
      if (failed_ || !Eat(",")) {
        return;
      }
    }
  }

  // const { a, b: c } = require("m"): the names bound, known only when m
  // is known.
  void Destructure() {
    std::size_t start = pos_;
    std::vector<std::pair<std::string, std::string>> simple;  // local, imported
    bool plain = AtPunct("{");
    if (plain) {
      Next();
      while (!AtPunct("}") && !At(Tok::kEnd)) {
        if (Peek().Type != Tok::kName) {
          plain = false;
          break;
        }
        std::string imported(Peek().Raw);
        Next();
        std::string local = imported;
        if (Eat(":")) {
          if (Peek().Type != Tok::kName) {
            plain = false;
            break;
          }
          local = std::string(Peek().Raw);
          Next();
        }
        simple.emplace_back(local, imported);
        if (!Eat(",") && !AtPunct("}")) {
          plain = false;
          break;
        }
      }
    }
    // The names of the pattern, whatever its shape.
    pos_ = start;
    std::set<std::string, std::less<>> names;
    int depth = 0;
    do {
      if (Opens(Peek())) {
        ++depth;
      } else if (Closes(Peek())) {
        --depth;
      } else if (Peek().Type == Tok::kName) {
        names.emplace(Peek().Raw);
      }
      Next();
    } while (depth > 0 && !At(Tok::kEnd));
    if (depth != 0) {
      Fail();
      return;
    }
    if (Eat(":")) {
      SkipType();
    }
    std::string module;
    if (Eat("=")) {
      if (AtName("require") && AtPunct("(", 1) && Peek(2).Type == Tok::kString && AtPunct(")", 3)) {
        module = Peek(2).Text;
        pos_ += 4;
      } else {
        DataValue ignored = Expression(0);
      }
    }
    for (const std::string& n : names) {
      bindings_[n] = Binding{};
    }
    if (plain && !module.empty()) {
      for (auto& [local, imported] : simple) {
        bindings_[local].Imported = KnownImport(module, imported);
      }
    }
  }

  // ---- Expressions ----

  // The value of a name bound at the top: a const of data, or a known import.
  DataValue Resolve(const std::string& name, int depth) {
    auto it = bindings_.find(name);
    if (it == bindings_.end() || tainted_.contains(name) || depth > kMaxDataDepth) {
      return Unknown();
    }
    if (it->second.Imported.has_value()) {
      return *it->second.Imported;
    }
    if (it->second.Init == 0) {
      return Unknown();
    }
    auto done = resolved_.find(name);
    if (done == resolved_.end()) {
      if (!visiting_.insert(name).second) {
        return Unknown();  // refers to itself
      }
      std::size_t at = pos_;
      pos_ = it->second.Init;
      DataValue value = Expression(depth + 1);
      pos_ = at;
      visiting_.erase(name);
      done = resolved_.emplace(name, std::move(value)).first;
    }
    // Each use counts, so that names repeating names cannot grow without end.
    values_ += CountValues(done->second);
    if (values_ > kMaxDataValues) {
      Fail();
      return Unknown();
    }
    return done->second;
  }

  bool Count() {
    if (++values_ > kMaxDataValues) {
      Fail();
      return false;
    }
    return true;
  }

  // One value, up to the end of its expression.
  DataValue Expression(int depth) {
    if (depth >= kMaxDataDepth) {
      Fail();
      return Unknown();
    }
    if (!Count()) {
      return Unknown();
    }
    DataValue value = Primary(depth);
    for (;;) {
      const Token& t = Peek();
      if (t.Type == Tok::kEnd || (t.Type == Tok::kPunct && (t.Raw == "," || t.Raw == ";")) ||
          Closes(t)) {
        return value;
      }
      if (t.Type == Tok::kName && (t.Raw == "as" || t.Raw == "satisfies")) {
        Next();
        SkipType();
        continue;
      }
      if (t.NewlineBefore && t.Type != Tok::kPunct) {
        return value;  // the next statement, with no semicolon between
      }
      if (t.Type == Tok::kPunct && (t.Raw == "." || t.Raw == "?.") && Peek(1).Type == Tok::kName) {
        std::string key(Peek(1).Raw);
        pos_ += 2;
        value = Member(value, key);
        continue;
      }
      if (t.Type == Tok::kPunct && t.Raw == "!" && !AtPunct("=", 1)) {
        Next();  // TypeScript's "not null"
        continue;
      }
      if (t.Type == Tok::kPunct && t.Raw == "[" && !t.NewlineBefore) {
        Next();
        DataValue key = Expression(depth + 1);
        if (!Eat("]")) {
          Fail();
          return Unknown();
        }
        value = key.Is(Kind::kString) || key.Is(Kind::kNumber) ? Member(value, KeyText(key))
                                                               : Unknown();
        continue;
      }
      // A call, an operator, an arrow: code.
      SkipExpression();
      return Unknown();
    }
  }

  static std::string KeyText(const DataValue& key) {
    if (key.Is(Kind::kString)) {
      return key.Text;
    }
    // The shortest digits that read back as the number, as JavaScript names
    // a numeric key; through snprintf, as the floating-point std::to_chars
    // brings libm into every start of the program.
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
      std::snprintf(buffer, sizeof buffer, "%.*g", precision, key.Number);
      if (std::strtod(buffer, nullptr) == key.Number) {
        break;
      }
    }
    return buffer;
  }

  static DataValue Member(const DataValue& of, const std::string& key) {
    if (of.Is(Kind::kMap)) {
      if (const DataValue* v = of.Find(key)) {
        return *v;
      }
      return Unknown();
    }
    if (of.Is(Kind::kList) && !key.empty() &&
        key.find_first_not_of("0123456789") == std::string::npos) {
      std::size_t i = 0;
      std::from_chars(key.data(), key.data() + key.size(), i);
      if (i < of.Items.size() && !of.Partial) {
        return of.Items[i];
      }
    }
    return Unknown();
  }

  // Whether the ( here opens an arrow function's parameters.
  bool ArrowAhead() const {
    int depth = 0;
    for (std::size_t at = pos_; at < t_.size(); ++at) {
      if (Opens(t_[at])) {
        ++depth;
      } else if (Closes(t_[at]) && --depth == 0) {
        return at + 1 < t_.size() && t_[at + 1].Type == Tok::kPunct && t_[at + 1].Raw == "=>";
      }
    }
    return false;
  }

  DataValue Primary(int depth) {
    const Token& t = Peek();
    switch (t.Type) {
      case Tok::kString: {
        DataValue v{.Type = Kind::kString, .Text = t.Text};
        Next();
        return v;
      }
      case Tok::kTemplate: {
        DataValue v = t.Substitution ? Unknown() : DataValue{.Type = Kind::kString, .Text = t.Text};
        Next();
        return v;
      }
      case Tok::kNumber: {
        DataValue v{.Type = Kind::kNumber, .Number = t.Number, .Text = std::string(t.Raw)};
        Next();
        return v;
      }
      case Tok::kRegex:
        Next();
        return Unknown();
      case Tok::kName: {
        std::string_view w = t.Raw;
        if (w == "true" || w == "false") {
          Next();
          return DataValue{.Type = Kind::kBool, .Bool = w == "true"};
        }
        if (w == "null") {
          Next();
          return DataValue{};
        }
        std::string name(w);
        Next();
        if (AtPunct("=>")) {
          return Unknown();  // the rest is skipped by the caller
        }
        if (!resolving_) {
          return Unknown();
        }
        return Resolve(name, depth);
      }
      case Tok::kPunct:
        if (t.Raw == "{") {
          return Object(depth);
        }
        if (t.Raw == "[") {
          return Array(depth);
        }
        if (t.Raw == "(" && !ArrowAhead()) {
          Next();  // (value)
          DataValue inner = Expression(depth + 1);
          if (!Eat(")")) {
            SkipExpression();
            return Unknown();
          }
          return inner;
        }
        if ((t.Raw == "-" || t.Raw == "+") && Peek(1).Type == Tok::kNumber) {
          bool minus = t.Raw == "-";
          Next();
          DataValue v = Primary(depth);
          if (minus) {
            v.Number = -v.Number;
            v.Text.insert(v.Text.begin(), '-');
          }
          return v;
        }
        return Unknown();  // the rest is skipped by the caller
      case Tok::kEnd:
        Fail();
        return Unknown();
    }
    return Unknown();
  }

  DataValue Object(int depth) {
    Next();  // {
    MapBuilder map;
    bool partial = false;
    while (!failed_ && !AtPunct("}")) {
      if (At(Tok::kEnd)) {
        Fail();
        break;
      }
      if (Eat("...")) {
        DataValue spread = Expression(depth + 1);
        if (spread.Is(Kind::kMap) && !spread.Partial) {
          for (std::size_t i = 0; i < spread.Keys.size(); ++i) {
            map.Set(spread.Keys[i], spread.Items[i]);
          }
        } else if (!spread.Is(Kind::kNull)) {
          // Whatever it holds may replace any member before it.
          DataValue before = map.Take();
          for (std::size_t i = 0; i < before.Keys.size(); ++i) {
            map.Set(before.Keys[i], Unknown());
          }
          partial = true;
        }
      } else if (AtPunct("[")) {
        // A computed key: the member is not known.
        Next();
        SkipExpression();
        if (!Eat("]")) {
          Fail();
          break;
        }
        if (Eat(":")) {
          DataValue ignored = Expression(depth + 1);
        } else {
          SkipExpression();
        }
        partial = true;
      } else {
        std::string key;
        if (At(Tok::kName) || At(Tok::kString)) {
          key = At(Tok::kName) ? std::string(Peek().Raw) : Peek().Text;
        } else if (At(Tok::kNumber)) {
          key = KeyText(DataValue{.Type = Kind::kNumber, .Number = Peek().Number});
        } else {
          Fail();
          break;
        }
        bool isName = At(Tok::kName);
        Next();
        if (Eat(":")) {
          map.Set(std::move(key), Expression(depth + 1));
        } else if (isName && (AtPunct(",") || AtPunct("}"))) {
          map.Set(key, resolving_ ? Resolve(key, depth + 1) : Unknown());  // { rules }
        } else {
          // A method, a getter or a setter: code, and maybe under another
          // key than the word read.
          SkipExpression();
          map.Set(std::move(key), Unknown());
          partial = true;
        }
      }
      if (!Eat(",") && !AtPunct("}")) {
        Fail();
        break;
      }
    }
    Eat("}");
    DataValue v = map.Take();
    v.Partial = partial;
    return v;
  }

  DataValue Array(int depth) {
    Next();  // [
    DataValue list{.Type = Kind::kList};
    bool known = true;
    while (!failed_ && !AtPunct("]")) {
      if (At(Tok::kEnd)) {
        Fail();
        break;
      }
      if (AtPunct(",")) {  // a hole
        list.Items.push_back(Unknown());
      } else if (Eat("...")) {
        DataValue spread = Expression(depth + 1);
        if (spread.Is(Kind::kList) && !spread.Partial) {
          for (DataValue& item : spread.Items) {
            list.Items.push_back(std::move(item));
          }
        } else {
          known = false;  // how many, and which, is not known
        }
      } else {
        list.Items.push_back(Expression(depth + 1));
      }
      if (!Eat(",") && !AtPunct("]")) {
        Fail();
        break;
      }
    }
    Eat("]");
    return known ? list : Unknown();
  }

  std::vector<Token> t_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool resolving_ = false;
  std::map<std::string, Binding, std::less<>> bindings_;
  std::map<std::string, DataValue, std::less<>> resolved_;
  std::set<std::string, std::less<>> tainted_;
  std::set<std::string, std::less<>> visiting_;
  std::optional<Export> exported_;
  std::size_t values_ = 0;
};

}  // namespace

std::optional<DataValue> ParseJsLiteral(std::string_view text) {
  if (!ValidUtf8(text)) {
    return std::nullopt;
  }
  std::vector<Token> tokens;
  if (!Lexer(text).Run(&tokens)) {
    return std::nullopt;
  }
  // Token 0 starts no binding's value (Binding::Init 0 means none).
  tokens.insert(tokens.begin(), Token{.Type = Tok::kPunct, .Raw = ";"});
  return Reader(std::move(tokens)).Run();
}
