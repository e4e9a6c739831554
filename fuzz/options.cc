// The option parser over arbitrary argument vectors: the input is cut at NUL
// bytes into arguments, which the kernel never gives with a NUL inside.
//
// Each argument is classified on its own by a small model of the option rules;
// the parser's outcome must be that of the first argument that ends the run
// (an error, a help request, or the end of the options), with every option
// before it set to its last value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "support.h"

namespace {

enum class Kind { kStop, kSet, kHelp, kError };

struct Step {
  Kind What = Kind::kStop;
  bool Options::*Field = nullptr;  // kSet
  bool Value = false;              // kSet
  std::string Message;             // kError
};

std::optional<bool> Boolean(std::string_view value) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == t) {
      return true;
    }
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == f) {
      return false;
    }
  }
  return std::nullopt;
}

Step Classify(std::string_view arg) {
  Step step;
  if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
    return step;  // not an option, or the end of them
  }
  std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
  if (name[0] == '-' || name[0] == '=') {
    step.What = Kind::kError;
    step.Message = "bad flag syntax: " + std::string(arg);
    return step;
  }
  std::optional<std::string_view> value;
  if (size_t eq = name.find('=', 1); eq != std::string_view::npos) {
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
  }
  if (name == "S") {
    step.Field = &Options::S;
  } else if (name == "amend") {
    step.Field = &Options::amend;
  } else if (name == "author") {
    step.Field = &Options::author;
  } else if (name == "h" || name == "help") {
    step.What = Kind::kHelp;
    return step;
  } else {
    step.What = Kind::kError;
    step.Message = "flag provided but not defined: -" + std::string(name);
    return step;
  }
  std::optional<bool> on = value ? Boolean(*value) : true;
  if (!on) {
    step.What = Kind::kError;
    step.Message = "invalid boolean value " + QuoteValue(*value) + " for -" + std::string(name) +
                   ": parse error";
    return step;
  }
  step.What = Kind::kSet;
  step.Value = *on;
  return step;
}

const std::string kListing =
    ":\n"
    "  -S\t对commit进行签名\n"
    "  -amend\n"
    "    \t覆盖上次提交信息\n"
    "  -author\n"
    "    \t关于本软件开发者\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  std::vector<std::string_view> args;
  if (!input.empty()) {
    for (size_t from = 0;;) {
      size_t nul = input.find('\0', from);
      args.push_back(input.substr(from, nul - from));
      if (nul == std::string_view::npos) {
        break;
      }
      from = nul + 1;
    }
  }

  ParseResult got = ParseOptions(args);

  Options want;
  std::optional<Step> end;
  std::string_view endArg;
  for (std::string_view arg : args) {
    Step step = Classify(arg);
    if (step.What != Kind::kSet) {
      end = std::move(step);
      endArg = arg;
      break;
    }
    want.*(step.Field) = step.Value;
  }
  switch (end ? end->What : Kind::kStop) {
    case Kind::kStop:
    case Kind::kSet:
      FUZZ_CHECK(got.Outcome == ParseOutcome::kRun);
      FUZZ_CHECK(got.Message.empty());
      FUZZ_CHECK(got.Values.amend == want.amend);
      FUZZ_CHECK(got.Values.S == want.S);
      FUZZ_CHECK(got.Values.author == want.author);
      break;
    case Kind::kHelp:
      FUZZ_CHECK(got.Outcome == ParseOutcome::kHelp);
      FUZZ_CHECK(got.Message.empty());
      break;
    case Kind::kError:
      FUZZ_CHECK(got.Outcome == ParseOutcome::kError);
      FUZZ_CHECK(got.Message == end->Message);
      break;
  }
  if (got.Outcome == ParseOutcome::kError) {
    // main writes the message and a line feed, then the usage listing: one
    // line, unless the faulty argument, which the message repeats as given,
    // holds a line feed itself.
    FUZZ_CHECK(!got.Message.empty());
    FUZZ_CHECK(got.Message.find('\n') == std::string::npos ||
               endArg.find('\n') != std::string_view::npos);
  }

  // The listing is headed with argv[0] exactly as given, whatever it holds.
  std::string_view program = args.empty() ? std::string_view() : args[0];
  FUZZ_CHECK(Usage(program) == "Usage of " + std::string(program) + kListing);
  return 0;
}
