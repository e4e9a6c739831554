#include "terminal/progress.h"

#include <cstdio>
#include <string>
#include <vector>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/fd.h"
#include "support/pty.h"

namespace {

// Standard output on a pseudo-terminal until Restore, its output written as
// it is, so that the bytes compare.
class OutputOnPty : public Pty {
 public:
  void Restore() { stdout_.Restore(); }

 private:
  static int WrittenAsIs(Pty& pty) {
    termios raw = pty.Settings();
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    pty.Set(raw);
    return pty.Slave();
  }
  StdoutOn stdout_{WrittenAsIs(*this)};
};

long long counted = 0;
std::string Text(long long seconds) {
  counted = seconds;
  return "s=" + std::to_string(seconds);
}

// Until the next whole second, as the line says; what it said.
int AwaitNextSecond(const ProgressLine& line) {
  int wait = line.Timeout();
  poll(nullptr, 0, wait < 0 || wait > 1000 ? 0 : wait);
  return wait;
}

TEST(ProgressLineTest, OffDrawsNothing) {
  OutputOnPty pty;
  ProgressLine line(false, Text);
  int timeout = line.Timeout();
  line.Tick();
  line.Stop();
  std::string written = pty.Written();
  pty.Restore();
  EXPECT_EQ(timeout, -1);
  EXPECT_EQ(written, "");
}

// Standard output not a terminal: nothing to count on.
TEST(ProgressLineTest, IsOffWhereOutputIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UniqueFd read(ends[0]);
  UniqueFd write(ends[1]);
  std::fflush(stdout);
  UniqueFd saved(dup(1));
  ASSERT_EQ(dup2(write.Get(), 1), 1);
  ProgressLine line(true, Text);
  int timeout = line.Timeout();
  dup2(saved.Get(), 1);
  EXPECT_EQ(timeout, -1);
}

// The count from the first second on, on the row below the cursor, the
// cursor put back; not while another program has the terminal in other
// settings; erased once at the end.
TEST(ProgressLineTest, CountsEachSecondBelowTheCursorWhileTheTerminalIsOurs) {
  OutputOnPty pty;
  termios ours{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &ours), 0);
  std::vector<std::string> written;
  std::vector<int> waits;
  ProgressLine line(true, Text);
  line.Tick();  // not a second yet
  written.push_back(pty.Written());

  termios other = ours;  // a passphrase prompt's
  other.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &other), 0);
  waits.push_back(AwaitNextSecond(line));
  line.Tick();
  written.push_back(pty.Written());

  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &ours), 0);
  waits.push_back(AwaitNextSecond(line));
  line.Tick();
  long long shown = counted;
  written.push_back(pty.Written());
  line.Tick();  // the same second
  written.push_back(pty.Written());

  line.Stop();
  written.push_back(pty.Written());
  int timeout = line.Timeout();
  line.Tick();
  line.Stop();
  written.push_back(pty.Written());
  pty.Restore();

  for (int wait : waits) {
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, 1000);
  }
  EXPECT_GE(shown, 2);
  const std::vector<std::string> kExpected = {
      "", "", "\033[J\033D\033M\0337\033D\rs=" + std::to_string(shown) + "\0338", "", "\033[J", ""};
  EXPECT_EQ(written, kExpected);
  EXPECT_EQ(timeout, -1);
}

}  // namespace
