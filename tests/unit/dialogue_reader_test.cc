/*
 * Checks how ReadLine cuts a descriptor's bytes into lines and reports what ended each one. Pipes
 * and temporary files supply the input, and ExpectLines compares successive calls on one
 * InputReader, whose buffer carries unread bytes from call to call. The later tests add input
 * after an end or a failed read, which must not stop the reader from trying again.
 */
#include "dialogue/reader.h"

#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace std::string_literals;

namespace {

// Both ends of a pipe, closed at the end of the scope.
struct Pipe {
  int Read = -1;
  int Write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    Read = ends[0];
    Write = ends[1];
  }
  ~Pipe() {
    CloseWrite();
    close(Read);
  }
  // Readers see the end of a pipe's input once its write end is closed. Setting Write to -1 lets
  // the destructor call this again without closing a reused descriptor number.
  void CloseWrite() {
    if (Write >= 0) {
      close(Write);
      Write = -1;
    }
  }
  void Put(std::string_view bytes) const {
    // Reading happens later on the same thread, so bytes must fit in the pipe's capacity or a
    // blocking write would never return.
    ASSERT_EQ(write(Write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

struct Line {
  std::string text;
  LineEnd end;
};

void ExpectLines(InputReader& reader, const std::vector<Line>& want) {
  // Starting with old text and reusing the string shows that ReadLine replaces its content, even
  // when it finds nothing.
  std::string line = "left over from before";
  for (size_t i = 0; i < want.size(); ++i) {
    LineEnd end = ReadLine(reader, &line);
    EXPECT_EQ(end, want[i].end) << "line " << i;
    EXPECT_EQ(line, want[i].text) << "line " << i;
  }
}

TEST(ReadLine, SplitsAtLineFeedsOnly) {
  Pipe p;
  // All of it arrives in one read; the reader must keep what follows a line.
  p.Put("a\n\nbb\r\nc\rd\0e\nlast"s);
  p.CloseWrite();
  InputReader reader;
  reader.Fd = p.Read;
  ExpectLines(reader, {
                          {"a\n", LineEnd::kNewline},
                          {"\n", LineEnd::kNewline},
                          {"bb\r\n", LineEnd::kNewline},
                          {"c\rd\0e\n"s, LineEnd::kNewline},
                          {"last", LineEnd::kEndOfInput},
                          {"", LineEnd::kNothing},
                          {"", LineEnd::kNothing},
                      });
}

TEST(ReadLine, LinesLongerThanTheBuffer) {
  ScopedTempDir dir;
  const size_t kSize = sizeof InputReader{}.Buf;
  ASSERT_EQ(kSize, 4096u);
  // Lengths around the buffer size put line feeds at and across its edges.
  const size_t kLengths[] = {kSize - 1, kSize, 1, kSize + 1, 3 * kSize + 7, 10000};
  std::string input;
  std::vector<Line> want;
  for (size_t i = 0; i < std::size(kLengths); ++i) {
    std::string line;
    for (size_t j = 0; j < kLengths[i]; ++j) {
      // Shifting the alphabet by i makes neighbouring lines differ, so misplaced bytes show up.
      line.push_back(static_cast<char>('a' + (i + j) % 26));
    }
    line.push_back('\n');
    input += line;
    want.push_back({line, LineEnd::kNewline});
  }
  std::string tail(2 * kSize + 3, 'z');
  input += tail;
  want.push_back({tail, LineEnd::kEndOfInput});
  want.push_back({"", LineEnd::kNothing});
  WriteFile(dir / "input", input);

  InputReader reader;
  reader.Fd = open((dir / "input").c_str(), O_RDONLY);
  ASSERT_GE(reader.Fd, 0);
  ExpectLines(reader, want);
  close(reader.Fd);
}

TEST(ReadLine, RemembersNoEndOfInputInAFile) {
  ScopedTempDir dir;
  WriteFile(dir / "input", "one\n");
  InputReader reader;
  reader.Fd = open((dir / "input").c_str(), O_RDONLY);
  ASSERT_GE(reader.Fd, 0);
  // A separate open has its own file offset, so appending does not move the reader's position.
  int appender = open((dir / "input").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appender, 0);

  ExpectLines(reader, {{"one\n", LineEnd::kNewline}, {"", LineEnd::kNothing}});
  ASSERT_EQ(write(appender, "two", 3), 3);
  ExpectLines(reader, {{"two", LineEnd::kEndOfInput}, {"", LineEnd::kNothing}});
  // "two" was already handed out as an unfinished line, so its late line feed comes back as a line
  // of its own.
  ASSERT_EQ(write(appender, "\nthree\n", 7), 7);
  ExpectLines(reader, {{"\n", LineEnd::kNewline}, {"three\n", LineEnd::kNewline}});
  close(appender);
  close(reader.Fd);
}

TEST(ReadLine, RemembersNoReadFailureOnAPipe) {
  Pipe p;
  // A read that would block fails at once, standing in for a failed read.
  ASSERT_EQ(fcntl(p.Read, F_SETFL, fcntl(p.Read, F_GETFL) | O_NONBLOCK), 0);
  InputReader reader;
  reader.Fd = p.Read;
  ExpectLines(reader, {{"", LineEnd::kNothing}});
  p.Put("a");
  ExpectLines(reader, {{"a", LineEnd::kEndOfInput}, {"", LineEnd::kNothing}});
  p.Put("b\nc\n");
  ExpectLines(reader, {{"b\n", LineEnd::kNewline}});
  // "c\n" may still sit in the buffer here and must come out before the newer "d\n".
  p.Put("d\n");
  ExpectLines(reader, {{"c\n", LineEnd::kNewline}, {"d\n", LineEnd::kNewline}});
}

}  // namespace
