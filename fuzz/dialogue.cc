// The whole dialogue over arbitrary input: the bytes are put in an unlinked
// temporary file that the shared reader reads, and standard output goes to
// /dev/null while the questions run. The result must be what a model of the
// questions makes of the same lines, obey the record's rules, and have taken
// from the input exactly the lines it asked for.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/text.h"
#include "dialogue/dialogue.h"
#include "dialogue/reader.h"
#include "support.h"

namespace {

struct Files {
  int Input = -1;
  int Null = -1;

  Files() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/git-cmsg-fuzz-XXXXXX";
    Input = mkstemp(pattern.data());
    FUZZ_CHECK(Input >= 0);
    unlink(pattern.c_str());
    Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    FUZZ_CHECK(Null >= 0);
  }
};

void Load(int fd, std::string_view bytes) {
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    FUZZ_CHECK(n > 0);
    done += static_cast<size_t>(n);
  }
  FUZZ_CHECK(lseek(fd, 0, SEEK_SET) == 0);
}

// The questions as a reader of lines: a line is taken up to and including its
// line feed, the last one possibly without; past the end, every read yields
// nothing, and a question that must be answered then gives up.
struct Model {
  std::string_view Rest;
  size_t Taken = 0;

  std::optional<std::string> Line() {
    if (Rest.empty()) {
      return std::nullopt;
    }
    size_t n = std::min(Rest.find('\n'), Rest.size() - 1) + 1;
    std::string line(Trim(Rest.substr(0, n)));
    Rest.remove_prefix(n);
    Taken += n;
    return line;
  }
  std::optional<std::string> Required() {
    while (std::optional<std::string> line = Line()) {
      if (!line->empty()) {
        return line;
      }
    }
    return std::nullopt;
  }
  std::optional<std::string> Optional() {
    std::optional<std::string> line = Line();
    return line && !line->empty() ? line : std::nullopt;
  }
  std::optional<CommitDetails> Run() {
    CommitDetails details;
    while (details.Type == nullptr) {
      std::optional<std::string> line = Line();
      if (!line) {
        return std::nullopt;
      }
      details.Type = fuzz::ChosenType(*line);
    }
    std::optional<std::string> scope = Required();
    std::optional<std::string> subject = scope ? Required() : std::nullopt;
    if (!subject) {
      return std::nullopt;
    }
    details.Scope = *scope;
    details.Subject = *subject;
    details.Body = Optional();
    details.BreakingChange = Optional();
    details.Closes = Optional();
    return details;
  }
};

void CheckText(const std::string& text) {
  FUZZ_CHECK(!text.empty());
  FUZZ_CHECK(Trim(text) == text);
  FUZZ_CHECK(text.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Files files;
  std::string_view input = fuzz::AsText(data, size);
  Load(files.Input, input);
  inputReader.Fd = files.Input;
  inputReader.Begin = inputReader.End = 0;

  int out = dup(1);
  FUZZ_CHECK(out >= 0 && dup2(files.Null, 1) == 1);
  std::optional<CommitDetails> got = InputCommitDetails();
  FUZZ_CHECK(dup2(out, 1) == 1 && close(out) == 0);

  // What the reader took: read from the file, less what it still holds.
  off_t read = lseek(files.Input, 0, SEEK_CUR);
  FUZZ_CHECK(read >= 0 && inputReader.Begin <= inputReader.End);
  size_t taken = static_cast<size_t>(read) - (inputReader.End - inputReader.Begin);

  if (got) {
    const CommitDetails& d = *got;
    FUZZ_CHECK(d.Type >= commitTypes && d.Type < commitTypes + kCommitTypeCount);
    CheckText(d.Scope);
    CheckText(d.Subject);
    for (const std::optional<std::string>* field : {&d.Body, &d.BreakingChange, &d.Closes}) {
      if (*field) {
        CheckText(**field);
      }
    }
  } else {
    // Giving up is only for an input that has really ended.
    FUZZ_CHECK(taken == input.size());
  }

  Model model{input};
  std::optional<CommitDetails> want = model.Run();
  FUZZ_CHECK(got.has_value() == want.has_value());
  FUZZ_CHECK(taken == model.Taken);
  if (got) {
    FUZZ_CHECK(got->Type == want->Type);
    FUZZ_CHECK(got->Scope == want->Scope);
    FUZZ_CHECK(got->Subject == want->Subject);
    FUZZ_CHECK(got->Body == want->Body);
    FUZZ_CHECK(got->BreakingChange == want->BreakingChange);
    FUZZ_CHECK(got->Closes == want->Closes);
  }
  return 0;
}
