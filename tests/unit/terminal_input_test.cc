#include "terminal/input.h"

#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/fd.h"

namespace {

TEST(TerminalInputTest, ScansTheAnswerToWhereTheCursorIs) {
  using enum ReportScan::Outcome;
  struct Case {
    std::string bytes;
    ReportScan::Outcome result;
    Position cursor;
  } const kCases[] = {
      {"\033[12;5R", kReport, {11, 4}},
      {"\033[1;1R", kReport, {0, 0}},
      {"\033", kIncomplete, {}},
      {"\033[", kIncomplete, {}},
      {"\033[12;", kIncomplete, {}},
      {"\033[12;5", kIncomplete, {}},
      // Keys that begin the same way.
      {"\033d", kNotReport, {}},            // Alt-D
      {"\033[D", kNotReport, {}},           // Left
      {"\033[1;5D", kNotReport, {}},        // Ctrl-Left
      {"\033[3~", kNotReport, {}},          // Delete
      {"\033[;5R", kNotReport, {}},         // no row
      {"\033[0;5R", kNotReport, {}},        // rows count from 1
      {"\033[12;5Rx", kNotReport, {}},      // more than an answer
      {"\033[1234567;5R", kNotReport, {}},  // no such row
      {"x", kNotReport, {}},
  };
  for (const Case& c : kCases) {
    ReportScan scan = ScanReport(c.bytes);
    EXPECT_EQ(scan.Result, c.result) << c.bytes.substr(1);
    if (c.result == kReport) {
      EXPECT_EQ(scan.Cursor, c.cursor) << c.bytes.substr(1);
    }
  }
}

// What the terminal sends, through a pipe in its place.
class Sent {
 public:
  Sent() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read_.Reset(ends[0]);
    write_.Reset(ends[1]);
  }
  int Fd() const { return read_.Get(); }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(write_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  UniqueFd read_;
  UniqueFd write_;
};

std::string Keys(TerminalInput& input) {
  std::string keys;
  char byte = 0;
  for (int got; (got = input.Next(&byte, 0)) != -2;) {
    if (got == 1) {
      keys.push_back(byte);
    }
  }
  return keys;
}

TEST(TerminalInputTest, TakesAnswersFromAmongTheKeysOnlyWhileOneIsAwaited) {
  Sent terminal;
  TerminalInput input(terminal.Fd());
  // Nothing asked: what looks like an answer is keys (a function key).
  terminal.Send("a\033[1;2Rb");
  EXPECT_EQ(Keys(input), "a\033[1;2Rb");

  EXPECT_EQ(input.Ask(), "\033[6n");
  EXPECT_EQ(input.Ask(), "\033[6n");
  EXPECT_TRUE(input.Awaiting());
  // Keys typed before and between the answers stay keys, in their order.
  terminal.Send("x\033[3;4R\033dy\033[7;1Rz");
  EXPECT_TRUE(input.Await(2, 1000));
  EXPECT_FALSE(input.Awaiting());
  EXPECT_EQ(input.Answer(1), (Position{2, 3}));
  EXPECT_EQ(input.Answer(2), (Position{6, 0}));
  EXPECT_TRUE(input.Waiting());
  EXPECT_EQ(Keys(input), "x\033dyz");

  // An answer that does not come in time: still taken when it comes late.
  input.Ask();
  EXPECT_FALSE(input.Await(3, 10));
  terminal.Send("q\033[9;9R");
  EXPECT_EQ(Keys(input), "q");
  EXPECT_EQ(input.Answer(3), (Position{8, 8}));
  // An answer alone: no key, and the reader hears of it (to draw what it
  // held back while the input looked waiting).
  input.Ask();
  terminal.Send("\033[2;2R");
  char byte = 0;
  EXPECT_EQ(input.Next(&byte, 0), -3);
  EXPECT_EQ(input.Answer(4), (Position{1, 1}));
}

}  // namespace
