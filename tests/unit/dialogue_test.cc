/*
 * Runs the commit questions against the global inputReader and compares both the answers and the
 * exact prompts. Answer points the reader at a file and descriptor 1 at another; the questions
 * then run, and Output puts descriptor 1 back and returns what was written. TearDown undoes both
 * redirections, even after a fatal assertion.
 */
#include "dialogue/dialogue.h"

#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogue/choice.h"
#include "dialogue/reader.h"
#include "support/temp_dir.h"

namespace {

const std::string kType = "选择或输入一个提交类型(必填): ";
const std::string kScope = "说明本次提交的影响范围(必填): ";
const std::string kSubject = "对本次提交进行简短描述(必填): ";
const std::string kBody = "对本次提交进行完整描述(选填): ";
const std::string kBreaking =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
const std::string kCloses = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// Feeds inputReader from a file and catches standard output in another.
class DialogueTest : public testing::Test {
 protected:
  void Answer(const std::string& input) {
    WriteFile(dir_ / "in", input);
    // Descriptor 0 is standard input and stays open; a higher one comes from an earlier Answer.
    if (inputReader.Fd > 0) {
      close(inputReader.Fd);
    }
    inputReader.Fd = open((dir_ / "in").c_str(), O_RDONLY);
    ASSERT_GE(inputReader.Fd, 0);
    // Drops bytes buffered from the previous input, which would otherwise be taken as the next
    // answers.
    inputReader.Begin = inputReader.End = 0;
    int out = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    // Call Output before the next Answer: a second dup here would save the redirected file and
    // lose the real standard output.
    savedOut_ = dup(1);
    ASSERT_GE(savedOut_, 0);
    ASSERT_EQ(dup2(out, 1), 1);
    close(out);
  }
  std::string Output() {
    RestoreOut();
    return ReadFile(dir_ / "out");
  }
  void TearDown() override {
    RestoreOut();
    if (inputReader.Fd > 0) {
      close(inputReader.Fd);
    }
    inputReader.Fd = 0;
    inputReader.Begin = inputReader.End = 0;
  }

 private:
  void RestoreOut() {
    // Output and TearDown both come here, so the second call must do nothing.
    if (savedOut_ >= 0) {
      dup2(savedOut_, 1);
      close(savedOut_);
      savedOut_ = -1;
    }
  }

  ScopedTempDir dir_;
  int savedOut_ = -1;
};

TEST_F(DialogueTest, SixQuestionsInOrder) {
  // A refused type and an empty scope are asked again; answers are trimmed.
  Answer(
      "Fix\n"
      " 2 \n"
      " \t\r\n"
      "  core\t\r\n"
      "\xe3\x80\x80reject a\rb\xe3\x80\x80\n"
      "\xc2\xa0\n"
      "\xe2\x80\x8b\n"
      "#7");
  std::optional<CommitDetails> details = InputCommitDetails();
  std::string out = Output();
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->Type, ChooseType("fix"));
  EXPECT_EQ(details->Scope, "core");
  EXPECT_EQ(details->Subject, "reject a\rb");
  // The no-break space trims to nothing, which an optional question reports as nullopt instead of
  // asking again.
  EXPECT_EQ(details->Body, std::nullopt);
  EXPECT_EQ(details->BreakingChange, "\xe2\x80\x8b");  // zero width space is no space
  EXPECT_EQ(details->Closes, "#7");
  const std::string list = TypeList();
  EXPECT_EQ(out, list + kType + "\n" + list + kType + "\n" + kScope + "\n" + kScope + "\n" +
                     kSubject + "\n" + kBody + "\n" + kBreaking + "\n" + kCloses + "\n");
}

TEST_F(DialogueTest, GivesUpAfterTwoEmptyReadsInARow) {
  // An empty line is an answer; only reads that meet the end with nothing count.
  Answer("\n");
  // The blank line is refused, then two reads find nothing: three prompts in all.
  EXPECT_EQ(InputScope(), std::nullopt);
  EXPECT_EQ(Output(), kScope + "\n" + kScope + "\n" + kScope + "\n");

  Answer("");
  EXPECT_EQ(InputType(), nullptr);
  const std::string list = TypeList();
  EXPECT_EQ(Output(), list + kType + "\n" + list + kType + "\n");

  Answer("");
  EXPECT_EQ(InputCloses(), std::nullopt);  // asked once only
  EXPECT_EQ(Output(), kCloses + "\n");
}

}  // namespace
