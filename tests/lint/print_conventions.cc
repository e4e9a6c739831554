// Prints what ReadConventions finds from a working directory inside a work
// tree, as JSON in the shape of the linter's --print-config json: the rules
// as [level, "always" | "never", value], and the file read, the files not
// read and whether some of it was not, beside them.
//
// Usage: print_conventions WORKDIR TOPDIR

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "commit/conventions.h"

namespace {

std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: print_conventions WORKDIR TOPDIR\n", stderr);
    return 2;
  }
  std::optional<Conventions> c = ReadConventions(argv[1], argv[2]);
  if (!c.has_value()) {
    std::puts("null");
    return 0;
  }
  std::string out = "{\"source\":" + Quoted(c->Source) + ",\"unread\":[";
  for (std::size_t i = 0; i < c->Unread.size(); ++i) {
    out += (i > 0 ? "," : "");
    out += Quoted(c->Unread[i]);
  }
  out += "],\"partly\":";
  out += c->Partly ? "true" : "false";
  out += ",\"rules\":{";
  bool first = true;
  for (const auto& [name, rule] : c->Rules) {
    out += first ? "" : ",";
    first = false;
    out += Quoted(name);
    out += ":[";
    out += std::to_string(static_cast<int>(rule.Level));
    out += rule.Always ? ",\"always\"" : ",\"never\"";
    if (rule.Number.has_value()) {
      out += ',';
      out += std::to_string(*rule.Number);
    } else if (!rule.Words.empty()) {
      out += ",[";
      for (std::size_t i = 0; i < rule.Words.size(); ++i) {
        out += (i > 0 ? "," : "");
        out += Quoted(rule.Words[i]);
      }
      out += ']';
    }
    out += ']';
  }
  out += "}}";
  std::puts(out.c_str());
  return 0;
}
