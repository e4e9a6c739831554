#include "terminal/probe.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/fd.h"
#include "terminal/signals.h"
#include "terminal_utf8_fixture.h"

namespace {

constexpr std::string_view kAskPlace = "\033[6n\0337\033[999C\033[6n\0338";

// A terminal in the probe's place: what it sends comes through a pipe, what
// the probe writes is kept, and the system reports its size as set.
class ProbeTest : public Utf8Test {
 protected:
  void SetUp() override {
    Utf8Test::SetUp();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    read_.Reset(ends[0]);
    write_.Reset(ends[1]);
    windowResized = 0;
    programResumed = 0;
  }
  void TearDown() override {
    windowResized = 0;
    Utf8Test::TearDown();
  }

  // The probe, given a short time to answer in.
  Probe Make() {
    TerminalLink link{
        .Write = [this](std::string_view bytes) { written_ += bytes; },
        .SystemSize = [this] { return std::optional(size_); },
    };
    return Probe(read_.Get(), std::move(link), 80, 20);
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(write_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the probe wrote since the last call.
  std::string Written() { return std::exchange(written_, {}); }
  // The keys waiting, read with the answers among them taken out.
  std::string Keys(Probe& probe) {
    std::string keys;
    char byte = 0;
    for (int n; (n = probe.Next(&byte, 0)) != -2;) {
      if (n == 1) {
        keys += byte;
      }
    }
    return keys;
  }

  TerminalLink::Size size_{40, 24};

 private:
  UniqueFd read_, write_;
  std::string written_;
};

TEST_F(ProbeTest, FirstDrawingWaitsForNoAnswer) {
  // Drawn at once at the size the system reports, the terminal asked where
  // the drawing starts and how wide it is. The terminal says nothing: once its
  // time is up it is not asked again, and the line is laid out as reported.
  Probe probe = Make();
  TerminalView view = probe.ForDrawing(false, true);
  EXPECT_FALSE(view.NotBefore);
  EXPECT_EQ(view.Width, 40);
  EXPECT_EQ(view.Height, 24);
  EXPECT_FALSE(view.Cursor);
  EXPECT_EQ(Written(), kAskPlace);
  EXPECT_TRUE(probe.MayAnswer());
  usleep(30 * 1000);
  EXPECT_FALSE(probe.Notice().Redraw);
  EXPECT_FALSE(probe.MayAnswer());
  size_ = {50, 24};
  windowResized = 1;
  EXPECT_TRUE(probe.Notice().Resized);
  view = probe.ForDrawing(true, false);
  EXPECT_EQ(view.Width, 50);
  EXPECT_FALSE(view.Cursor);
  probe.AwaitAll();
  EXPECT_EQ(Written(), "");
}

TEST_F(ProbeTest, LateAnswersPlaceTheFirstDrawing) {
  // The terminal's answers come with keys around them: the keys are kept,
  // and the next drawing is told where the first one started. It is drawn
  // again only where the terminal is as wide as the system said.
  struct Case {
    const char* what;
    std::string answers;
    bool redraw;
    int width;
  } const kCases[] = {
      {"as wide as reported", "\033[6;1R\033[6;40R", false, 40},
      {"wider than reported", "\033[6;1R\033[6;60R", true, 60},
  };
  for (const Case& c : kCases) {
    Probe probe = Make();
    probe.ForDrawing(false, true);
    Written();
    Send("a" + c.answers + "b");
    EXPECT_EQ(Keys(probe), "ab") << c.what;
    EXPECT_EQ(probe.Notice().Redraw, c.redraw) << c.what;
    TerminalView view = probe.ForDrawing(true, false);
    EXPECT_EQ(view.Width, c.width) << c.what;
    ASSERT_TRUE(view.FirstDrawn) << c.what;
    EXPECT_EQ(view.FirstDrawn->Row, 5) << c.what;
    EXPECT_EQ(view.FirstDrawn->Width, c.width) << c.what;
    EXPECT_EQ(view.FirstDrawn->Height, 24) << c.what;
    EXPECT_FALSE(probe.ForDrawing(true, false).FirstDrawn) << c.what;  // told once
  }
}

TEST_F(ProbeTest, ChangeOfSizeIsAskedOfATerminalThatAnswers) {
  Probe probe = Make();
  probe.ForDrawing(false, true);
  Send("\033[1;1R\033[1;40R");
  Keys(probe);
  probe.Notice();
  Written();
  // The window narrowed: the drawing waits for the size to settle, then
  // asks where the cursor went and how wide the terminal now is.
  size_ = {30, 24};
  windowResized = 1;
  Probe::Events events = probe.Notice();
  EXPECT_TRUE(events.Resized);
  TerminalView view = probe.ForDrawing(true, true);
  ASSERT_TRUE(view.NotBefore);
  EXPECT_GT(*view.NotBefore, Probe::Clock::now());
  Send("\033[3;7R\033[3;30R");
  view = probe.ForDrawing(true, false);  // the line taken does not wait
  EXPECT_EQ(Written(), kAskPlace);
  EXPECT_EQ(view.Width, 30);
  EXPECT_EQ(view.Narrowest, 30);
  EXPECT_EQ(view.Cursor, (Position{2, 6}));
  // The terminal says another width than the system: another change is on
  // its way, and the drawing waits for it.
  windowResized = 1;
  probe.Notice();
  usleep(130 * 1000);
  Send("\033[3;7R\033[3;35R");
  EXPECT_TRUE(probe.ForDrawing(true, true).NotBefore);
}

TEST_F(ProbeTest, MeasuresCharactersInDoubtWhereTheTerminalAnswers) {
  Probe probe = Make();
  probe.ForDrawing(false, true);
  // Before the terminal has answered, nothing is measured: the line is
  // drawn again once it has.
  probe.Measure(L"\u261d\U0001F3FB", {}, 40);
  EXPECT_EQ(Written(), kAskPlace);
  EXPECT_TRUE(probe.Measured().empty());
  Send("\033[1;1R\033[1;40R");
  Keys(probe);
  EXPECT_TRUE(probe.Notice().Redraw);
  // Each code point more, drawn at the row's start, the cursor put back.
  Send("\033[1;3R\033[1;3R");
  probe.Measure(L"x\u261d\U0001F3FB", {}, 40);
  EXPECT_EQ(Written(), "\0337\r\u261d\033[6n\0338\0337\r\u261d\U0001F3FB\033[6n\0338");
  auto found = probe.Measured().find(std::wstring_view(L"\u261d\U0001F3FB"));
  ASSERT_NE(found, probe.Measured().end());
  EXPECT_EQ(found->second, (std::vector<int>{2, 0}));
  // Measured once.
  probe.Measure(L"\u261d\U0001F3FB", {"\u261d\U0001F3FB"}, 40);
  EXPECT_EQ(Written(), "");
}

TEST_F(ProbeTest, SignalBeforeTheWaitEndsIt) {
  // A change of size noted just before the wait for a key began (after the
  // flags were looked at) still ends the wait, for the line to be drawn
  // again; the wait for an answer goes on past it.
  Probe probe = Make();
  probe.Input().WakeOn(SignalWake());
  InstallHandlers(-1, termios{});
  raise(SIGWINCH);
  char byte = 0;
  errno = 0;
  EXPECT_EQ(probe.Next(&byte, 1000), -1);
  EXPECT_EQ(errno, EINTR);
  EXPECT_TRUE(probe.Notice().Resized);
  raise(SIGWINCH);
  std::string ask = probe.Input().Ask();
  Send("\033[2;3R");
  EXPECT_TRUE(probe.Input().Await(probe.Input().Asked(), 1000));
  RemoveHandlers();
}

}  // namespace
