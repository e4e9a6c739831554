/*
 * Checks the notice line by line, then that Author writes those same bytes to descriptor 1, which
 * is pointed at a file for the length of the call.
 */
#include "cli/about.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each pass takes the text up to the next line feed: "a\nb" yields "a" and leaves start at 2,
  // short of the size 3, so the check below fails.
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(text.substr(start, lf - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  return lines;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The labels and the order are fixed; the values come from the build settings.
TEST(AboutNotice, SixLinesInTheirOrder) {
  const std::string kRule(40, '-');
  std::string notice = AboutNotice();
  EXPECT_EQ(notice.find('\r'), std::string::npos);
  std::vector<std::string> lines = Lines(notice);
  ASSERT_EQ(lines.size(), 6u) << notice;
  EXPECT_TRUE(StartsWith(lines[0], "welcome to our website ")) << lines[0];
  EXPECT_EQ(lines[1], kRule);
  EXPECT_TRUE(StartsWith(lines[2], "腾讯扣扣：")) << lines[2];
  EXPECT_TRUE(StartsWith(lines[3], "电子邮箱：")) << lines[3];
  EXPECT_EQ(lines[4], kRule);
  EXPECT_TRUE(StartsWith(lines[5], "Copyright")) << lines[5];
}

TEST(Author, WritesTheNoticeToStandardOutput) {
  ScopedTempDir dir;
  int file = open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  int saved = dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(file, 1), 1);
  Author();
  // Author's bytes must have reached descriptor 1 before it is switched back; the comparison waits
  // until then, so a failure is reported on the real standard output.
  dup2(saved, 1);
  close(saved);
  close(file);
  EXPECT_EQ(ReadFile(dir / "out"), AboutNotice());
}

}  // namespace
