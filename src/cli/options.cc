#include "cli/options.h"

#include <utf8proc.h>

#include "base/library.h"
#include "base/text.h"

namespace {

struct OptionSpec {
  std::string_view Name;
  std::string_view Help;
  bool Options::*Field;
};

// In the byte order of the names, the order the usage listing shows them.
constexpr OptionSpec kOptions[] = {
    {"S", "对commit进行签名", &Options::S},
    {"amend", "覆盖上次提交信息", &Options::amend},
    {"author", "关于本软件开发者", &Options::author},
};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    if (option.Name == name) {
      return &option;
    }
  }
  return nullptr;
}

// The accepted spellings of a boolean value; 1 for true, 0 for false, -1 else.
int ParseBool(std::string_view value) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == t) {
      return 1;
    }
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == f) {
      return 0;
    }
  }
  return -1;
}

ParseResult Error(std::string message) {
  ParseResult result;
  result.Outcome = ParseOutcome::kError;
  result.Message = std::move(message);
  return result;
}

// utf8proc is loaded only when a character beyond ASCII needs it, so that
// start-up maps nothing more than libc; nullptr when it cannot be had.
using CategoryCall = utf8proc_category_t (*)(utf8proc_int32_t);

bool IsPrintable(char32_t cp) {
  if (cp == ' ') {
    return true;  // the only space written as itself
  }
  if (cp < 0x80) {
    return cp > ' ' && cp < 0x7f;  // ASCII letters, digits, punctuation, symbols
  }
  static const CategoryCall category = UTF8PROC_CALL(utf8proc_category);
  if (category == nullptr) {
    return false;  // escaped: shown as a number rather than maybe wrongly
  }
  utf8proc_category_t c = category(static_cast<utf8proc_int32_t>(cp));
  return c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_SO;
}

void AppendHex(std::string* out, char prefix, uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->push_back('\\');
  out->push_back(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out->push_back(kHex[(value >> shift) & 0xF]);
  }
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string_view>& args) {
  ParseResult result;
  for (std::string_view arg : args) {
    if (arg.size() < 2 || arg[0] != '-') {
      break;  // the first non-option ends the options
    }
    std::string_view name = arg.substr(1);
    if (name[0] == '-') {
      if (name.size() == 1) {
        break;  // "--" ends the options and is dropped
      }
      name.remove_prefix(1);
    }
    if (name[0] == '-' || name[0] == '=') {
      return Error("bad flag syntax: " + std::string(arg));
    }
    bool hasValue = false;
    std::string_view value;
    if (size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      hasValue = true;
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionSpec* option = FindOption(name);
    if (option == nullptr) {
      if (name == "help" || name == "h") {
        result.Outcome = ParseOutcome::kHelp;
        return result;
      }
      return Error("flag provided but not defined: -" + std::string(name));
    }
    int on = hasValue ? ParseBool(value) : 1;
    if (on < 0) {
      return Error("invalid boolean value " + QuoteValue(value) + " for -" + std::string(name) +
                   ": parse error");
    }
    result.Values.*(option->Field) = on == 1;
  }
  return result;
}

std::string Usage(std::string_view program) {
  std::string usage = "Usage of " + std::string(program) + ":\n";
  for (const OptionSpec& option : kOptions) {
    std::string entry = "  -" + std::string(option.Name);
    // A short entry takes its help on the same line.
    entry += entry.size() <= 4 ? "\t" : "\n    \t";
    usage.append(entry).append(option.Help).append("\n");
  }
  return usage;
}

std::string QuoteValue(std::string_view value) {
  std::string out = "\"";
  while (!value.empty()) {
    char32_t cp;
    size_t n = DecodeUtf8(value, &cp);
    if (n == 0) {
      AppendHex(&out, 'x', static_cast<unsigned char>(value[0]), 2);
      value.remove_prefix(1);
      continue;
    }
    value.remove_prefix(n);
    switch (cp) {
      case '"':
      case '\\':
        out.push_back('\\');
        out.push_back(static_cast<char>(cp));
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    if (IsPrintable(cp)) {
      out.append(value.data() - n, n);
    } else if (cp < 0x20 || cp == 0x7F) {
      AppendHex(&out, 'x', cp, 2);
    } else if (cp < 0x10000) {
      AppendHex(&out, 'u', cp, 4);
    } else {
      AppendHex(&out, 'U', cp, 8);
    }
  }
  out.push_back('"');
  return out;
}
