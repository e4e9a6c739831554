// The terminal's input: keys, answers to where the cursor is (ESC [ r ; c R),
// a paste's end and sequences cut short, read through TerminalInput as the
// editor reads them, with requests asked and awaited in between. Everything
// the terminal sent is accounted for in order: the bytes the reader got are
// what was sent with some answers taken out, exactly one for each answer the
// input gave, each the answer its bytes say, and none that was not asked for.
//
// Input: the reader's steps, up to the first line feed, then the bytes the
// terminal sends (all there from the start, the terminal hanging up after
// them, so that no read waits). Steps: a asks, w awaits the last request, e
// the earliest still unanswered, n reads one key, k takes the keys read ahead,
// p reads on as a paste does (the next step byte says how much to read and
// how much to give back); any other byte is one of these by its value.
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

#include "support.h"
#include "terminal/input.h"

namespace {

// How many requests may wait for an answer at once: the input keeps the last
// few answers, and each one is read here before more than that come.
constexpr uint64_t kMaxOutstanding = 16;

// The cursor an answer's bytes say, read apart from the input's own reading:
// ESC [ row ; column R, each number of one to six digits and counted from 1.
std::optional<Position> AnswerOf(std::string_view bytes) {
  if (bytes.size() < 6 || bytes.substr(0, 2) != "\033[" || bytes.back() != 'R') {
    return std::nullopt;
  }
  std::string_view numbers = bytes.substr(2, bytes.size() - 3);
  size_t semicolon = numbers.find(';');
  if (semicolon == std::string_view::npos) {
    return std::nullopt;
  }
  int values[2] = {0, 0};
  std::string_view parts[2] = {numbers.substr(0, semicolon), numbers.substr(semicolon + 1)};
  for (int i = 0; i < 2; ++i) {
    if (parts[i].empty() || parts[i].size() > 6 ||
        parts[i].find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    for (char c : parts[i]) {
      values[i] = values[i] * 10 + (c - '0');
    }
    if (values[i] == 0) {
      return std::nullopt;
    }
  }
  return Position{values[0] - 1, values[1] - 1};
}

// Whether sent is got with the answers' bytes taken out of it: each answer
// an ESC [ row ; column R (row and column counted from 1) saying the answer,
// in their order, anywhere between the bytes got. Several ways may fit where
// a key looks like an answer; every one is tried.
bool Accounts(std::string_view sent, std::string_view got, const std::vector<Position>& answers) {
  struct State {
    size_t Sent, Got, Answers;
  };
  std::vector<State> todo = {{0, 0, 0}};
  std::unordered_set<uint64_t> seen;
  while (!todo.empty()) {
    State s = todo.back();
    todo.pop_back();
    uint64_t key = (static_cast<uint64_t>(s.Sent) << 42) | (static_cast<uint64_t>(s.Got) << 21) |
                   static_cast<uint64_t>(s.Answers);
    if (!seen.insert(key).second) {
      continue;
    }
    if (s.Sent == sent.size() && s.Got == got.size() && s.Answers == answers.size()) {
      return true;
    }
    if (s.Sent < sent.size() && s.Got < got.size() && sent[s.Sent] == got[s.Got]) {
      todo.push_back({s.Sent + 1, s.Got + 1, s.Answers});
    }
    if (s.Answers < answers.size() && s.Sent < sent.size() && sent[s.Sent] == '\033') {
      size_t end = sent.find('R', s.Sent);
      if (end != std::string_view::npos) {
        if (AnswerOf(sent.substr(s.Sent, end + 1 - s.Sent)) == answers[s.Answers]) {
          todo.push_back({end + 1, s.Got, s.Answers + 1});
        }
      }
    }
  }
  return false;
}

class Reader {
 public:
  explicit Reader(int fd) : fd_(fd), input_(fd) {}

  void Step(char step, uint8_t parameter) {
    switch (step) {
      case 'a':
        if (input_.Asked() - answers_.size() < kMaxOutstanding) {
          FUZZ_CHECK(input_.Ask() == "\033[6n");
        }
        break;
      case 'w':
      case 'e': {
        uint64_t n = step == 'w' ? input_.Asked() : answers_.size() + 1;
        if (n == 0 || n > input_.Asked()) {
          break;
        }
        // Nothing is left to wait for: the terminal has hung up.
        bool came = input_.Await(n, 1000);
        Collect();
        FUZZ_CHECK(came == (answers_.size() >= n));
        break;
      }
      case 'n':
        NextKey();
        break;
      case 'k':
        got_ += input_.TakeRead();
        Collect();
        break;
      case 'p':
        Paste(parameter);
        break;
      default:
        FUZZ_FAIL("no such step");
    }
  }

  // Reads every key to the end of what was sent.
  void Drain() {
    for (int i = 0; i < 1 << 20; ++i) {
      if (NextKey() == 0) {
        return;
      }
    }
    FUZZ_FAIL("the input never ended");
  }

  const std::string& Got() const { return got_; }
  const std::vector<Position>& Answers() const { return answers_; }

 private:
  int NextKey() {
    size_t before = answers_.size();
    char byte = 0;
    int n = input_.Next(&byte, 0);
    Collect();
    FUZZ_CHECK(n == 1 || n == 0 || n == -3);  // no read fails, and no wait runs out
    if (n == 1) {
      got_.push_back(byte);
    }
    // No key, and an answer came: only then.
    FUZZ_CHECK((n == -3) == (n != 1 && n != 0 && answers_.size() > before));
    return n;
  }

  // As a paste is read: the keys read ahead, then blocks straight from the
  // terminal, and what was read past its end given back.
  void Paste(uint8_t parameter) {
    std::string bytes = input_.TakeRead();
    const size_t taken = bytes.size();
    Collect();
    char block[16];
    size_t want = parameter % 16 + 1;
    ssize_t n = 0;
    while ((n = read(fd_, block, want)) < 0 && errno == EINTR) {
    }
    FUZZ_CHECK(n >= 0);
    bytes.append(block, static_cast<size_t>(n));
    size_t back = (parameter / 16) % (bytes.size() + 1);
    got_.append(bytes, 0, bytes.size() - back);
    size_t from = bytes.size() - back;
    input_.Unread(std::string_view(bytes).substr(from), taken > from ? taken - from : 0);
    Collect();
  }

  // The answers that came since the last step, in order; none to a request
  // not made.
  void Collect() {
    while (answers_.size() < input_.Asked()) {
      std::optional<Position> answer = input_.Answer(answers_.size() + 1);
      if (!answer) {
        break;
      }
      answers_.push_back(*answer);
    }
    FUZZ_CHECK(!input_.Answer(input_.Asked() + 1).has_value());
    FUZZ_CHECK(input_.Awaiting() == (answers_.size() < input_.Asked()));
  }

  int fd_;
  TerminalInput input_;
  std::string got_;
  std::vector<Position> answers_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::AsText(data, size);
  size_t split = text.find('\n');
  std::string_view steps = text.substr(0, split);
  std::string_view sent = split == std::string_view::npos ? "" : text.substr(split + 1);
  // All of it fits in a pipe, so that it is written before anything is read.
  if (sent.size() > 32768) {
    sent = sent.substr(0, 32768);
  }
  int ends[2];
  FUZZ_CHECK(pipe(ends) == 0);
  FUZZ_CHECK(write(ends[1], sent.data(), sent.size()) == static_cast<ssize_t>(sent.size()));
  close(ends[1]);
  {
    Reader reader(ends[0]);
    static constexpr char kSteps[] = {'a', 'w', 'e', 'n', 'k', 'p'};
    for (size_t i = 0; i < steps.size(); ++i) {
      char step = steps[i];
      if (std::string_view("awenkp").find(step) == std::string_view::npos) {
        step = kSteps[static_cast<unsigned char>(step) % sizeof kSteps];
      }
      uint8_t parameter = 0;
      if (step == 'p' && i + 1 < steps.size()) {
        parameter = static_cast<uint8_t>(steps[++i]);
      }
      reader.Step(step, parameter);
    }
    reader.Drain();
    FUZZ_CHECK(Accounts(sent, reader.Got(), reader.Answers()));
  }
  close(ends[0]);
  return 0;
}
