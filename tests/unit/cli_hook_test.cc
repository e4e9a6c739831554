#include "cli/hook.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commit/commit.h"
#include "commit/git_file.h"
#include "dialogue/choice.h"

namespace {

TEST(IsHookName, TheLastElementOfTheName) {
  struct Case {
    std::string_view program;
    bool want;
  };
  const Case kCases[] = {
      {"prepare-commit-msg", true},
      {".git/hooks/prepare-commit-msg", true},
      {"/usr/share/git-cmsg/hooks/prepare-commit-msg", true},
      {"git-cmsg", false},
      {"/usr/bin/git-cmsg", false},
      {"", false},
      {"prepare-commit-msg.sample", false},
      {"prepare-commit-msg/", false},
      {"prepare-commit-msg/git-cmsg", false},
      {"xprepare-commit-msg", false},
      {"commit-msg", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsHookName(c.program), c.want) << c.program;
  }
}

// Each row is a call git 2.39 makes (the command that makes it in the
// comment), with the two variables as git sets them for the hook.
TEST(HookDecision, AsksOnlyForANewOrAmendedMessage) {
  using enum HookQuestions;
  const char* noEditor = ":";
  struct Case {
    std::vector<std::string_view> args;
    const char* editor;
    const char* reflogAction;
    HookQuestions want;
  };
  const Case kCases[] = {
      {{".git/COMMIT_EDITMSG"}, nullptr, nullptr, kAsk},                 // git commit
      {{".git/COMMIT_EDITMSG"}, noEditor, nullptr, kAsk},                // git commit --no-edit
      {{".git/COMMIT_EDITMSG"}, "vi", nullptr, kAsk},                    // GIT_EDITOR=vi git commit
      {{".git/COMMIT_EDITMSG", ""}, nullptr, nullptr, kAsk},             // an empty source is none
      {{"/r/.git/COMMIT_EDITMSG", "template"}, nullptr, nullptr, kAsk},  // -t, commit.template
      {{".git/COMMIT_EDITMSG", "commit", "HEAD"}, nullptr, nullptr, kAskAmend},  // --amend, -c HEAD
      {{".git/COMMIT_EDITMSG", "commit", "HEAD"}, "true", nullptr, kAskAmend},
      {{".git/COMMIT_EDITMSG", "commit", "HEAD"}, noEditor, nullptr, kNone},  // --amend --no-edit
      {{".git/COMMIT_EDITMSG", "commit", "main"}, nullptr, nullptr, kNone},   // -c main
      {{".git/COMMIT_EDITMSG", "commit", "1a2b3c4"}, noEditor, nullptr, kNone},  // -C 1a2b3c4
      {{".git/COMMIT_EDITMSG", "commit"}, nullptr, nullptr, kNone},
      {{".git/COMMIT_EDITMSG", "message"}, noEditor, nullptr, kNone},      // -m, -F, --fixup
      {{".git/COMMIT_EDITMSG", "message"}, nullptr, nullptr, kNone},       // -e -m
      {{".git/COMMIT_EDITMSG", "message", ""}, noEditor, nullptr, kNone},  // --squash -m
      {{".git/COMMIT_EDITMSG", "merge"}, nullptr, nullptr, kNone},  // after a merge or cherry-pick
      {{".git/MERGE_MSG", "merge"}, noEditor, "merge other", kNone},  // git merge --no-ff
      {{".git/COMMIT_EDITMSG", "squash"}, nullptr, nullptr, kNone},   // after merge --squash
      // A rebase: reword, squash, and the commit after a conflict.
      {{".git/COMMIT_EDITMSG", "commit", "HEAD"}, nullptr, "rebase (reword)", kNone},
      {{".git/COMMIT_EDITMSG", "message"}, nullptr, "rebase (squash)", kNone},
      {{".git/COMMIT_EDITMSG"}, nullptr, "rebase (continue)", kNone},
      {{".git/COMMIT_EDITMSG", "merge"}, nullptr, "cherry-pick", kNone},
      // Set but empty counts as unset.
      {{".git/COMMIT_EDITMSG"}, nullptr, "", kAsk},
      // No file to write: run by hand.
      {{}, nullptr, nullptr, kNone},
      {{""}, nullptr, nullptr, kNone},
  };
  for (const Case& c : kCases) {
    std::string shown;
    for (std::string_view arg : c.args) {
      shown.append(arg).append(" ");
    }
    shown += c.editor != nullptr ? std::string("GIT_EDITOR=") + c.editor : "";
    shown += c.reflogAction != nullptr ? std::string(" GIT_REFLOG_ACTION=") + c.reflogAction : "";
    EXPECT_EQ(HookDecision(c.args, {c.editor, c.reflogAction}), c.want) << shown;
  }
}

// The pre-commit framework calls its prepare-commit-msg hooks with the file
// alone and the rest in two variables, set as pre-commit 3.0 sets them: the
// source only when git named one, the commit only when git named that too.
TEST(HookDecision, TheSourceThePreCommitFrameworkPassesOn) {
  using enum HookQuestions;
  const char* noEditor = ":";
  struct Case {
    const char* editor;
    const char* source;
    const char* object;
    HookQuestions want;
  };
  const Case kCases[] = {
      {nullptr, nullptr, nullptr, kAsk},       // git commit
      {nullptr, "template", nullptr, kAsk},    // commit.template
      {noEditor, "message", nullptr, kNone},   // git commit -m, git cmsg (-F)
      {nullptr, "commit", "HEAD", kAskAmend},  // --amend
      {noEditor, "commit", "HEAD", kNone},     // --amend --no-edit
      {nullptr, "commit", "main", kNone},      // -c main
      {nullptr, "commit", nullptr, kNone},     // a commit but not HEAD
      {nullptr, "merge", nullptr, kNone},      // after a merge
      {nullptr, "squash", nullptr, kNone},     // after merge --squash
  };
  for (const Case& c : kCases) {
    HookEnvironment env{c.editor, nullptr, c.source, c.object};
    std::string shown = std::string(c.source ? c.source : "-") + " " + (c.object ? c.object : "-");
    EXPECT_EQ(HookDecision({".git/COMMIT_EDITMSG"}, env), c.want) << shown;
  }
  // git's own arguments come first: the variables are read only in their
  // place, and never outweigh a rebase.
  HookEnvironment stale{nullptr, nullptr, "message", nullptr};
  EXPECT_EQ(HookDecision({".git/COMMIT_EDITMSG", "commit", "HEAD"}, stale), kAskAmend);
  HookEnvironment rebase{nullptr, "rebase (reword)", "commit", "HEAD"};
  EXPECT_EQ(HookDecision({".git/COMMIT_EDITMSG"}, rebase), kNone);
}

// git's file as the hook gets it, through the questions with Enter at each
// (the required ones answered "fix", "core" and "s" where nothing starts
// them), into the file git's editor gets. The files are as git 2.39 writes
// them for the command in each row's comment.
TEST(HookFile, KeepsWhatGitWroteAndItsCommentsOnce) {
  const std::string kHelp =
      "# Please enter the commit message for your changes. Lines starting\n"
      "# with '#' will be ignored, and an empty message aborts the commit.\n"
      "#\n"
      "# On branch main\n";
  const std::string kSemicolonHelp =
      "; Please enter the commit message for your changes. Lines starting\n"
      "; with ';' will be ignored, and an empty message aborts the commit.\n";
  const std::string kAtHelp =
      "@ Please enter the commit message for your changes. Lines starting\n"
      "@ with '@' will be ignored, and an empty message aborts the commit.\n";
  const std::string kVerbose =
      "# ------------------------ >8 ------------------------\n"
      "# Do not modify or remove the line above.\n"
      "diff --git a/f b/f\n"
      "@@ -1 +1,2 @@\n"
      "+x\n";
  const std::string kMerge =
      "fix(core): x\n\n# By Someone\n# Via Other\n\n# Conflicts:\n#\tf\n\nbody\n";
  struct Case {
    const char* what;
    std::string file;
    std::optional<std::string> comment;  // core.commentChar
    bool amend;
    std::string want;
    std::optional<std::string> body = {};  // the body question starts with
  };
  const Case kCases[] = {
      {"git commit", "\n" + kHelp, {}, false, "fix(core): s\n\n" + kHelp},
      {"-s --trailer",
       "\n\nSigned-off-by: T <t@e>\nCo-authored-by: X <x@e>\n\n" + kHelp,
       {},
       false,
       "fix(core): s\n\nSigned-off-by: T <t@e>\nCo-authored-by: X <x@e>\n\n" + kHelp},
      {"--no-edit -s",
       "\n\nSigned-off-by: T <t@e>\n",
       {},
       false,
       "fix(core): s\n\nSigned-off-by: T <t@e>\n"},
      {"--no-edit", "", {}, false, "fix(core): s\n"},
      {"--amend",
       "feat(ui): old\n\nold body\n\nCloses fix #7\n\n" + kHelp,
       {},
       true,
       "feat(ui): old\n\nold body\n\nCloses fix #7\n\n" + kHelp},
      {"--amend -s",
       "feat(ui): old\n\nSigned-off-by: T <t@e>\n\n" + kHelp,
       {},
       true,
       "feat(ui): old\n\nSigned-off-by: T <t@e>\n\n" + kHelp},
      // The "#" lines of the message are message: written once, above the help
      // (the tab shown as spaces, written as it was).
      {"--amend of a merge",
       kMerge + "\n" + kHelp,
       {},
       true,
       kMerge + "\n" + kHelp,
       "# By Someone\n# Via Other\n\n# Conflicts:\n#       f\n\nbody"},
      {"--amend of a heading",
       "docs(a): b\n\n# Usage\n\nrun it\n\n" + kHelp,
       {},
       true,
       "docs(a): b\n\n# Usage\n\nrun it\n\n" + kHelp,
       "# Usage\n\nrun it"},
      // auto: git chose "@", as ";" starts a line of the message.
      {"auto", "fix(core): x\n\n# h\n; s\n\nbody\n\n" + kAtHelp, "auto", true,
       "fix(core): x\n\n# h\n; s\n\nbody\n\n" + kAtHelp},
      {"auto, no \"#\"", "\n" + kHelp, "auto", false, "fix(core): s\n\n" + kHelp},
      {"core.commentChar=;", "\n" + kSemicolonHelp, ";", false,
       "fix(core): s\n\n" + kSemicolonHelp},
      // Under ";" a "#" line is text: the template's line starts the subject.
      {"; with a template", "# heading\n\n" + kSemicolonHelp, ";", false,
       "fix(core): # heading\n\n" + kSemicolonHelp},
      // A template starts the questions; its trailing comments stay with git's.
      {"template",
       "Summary\n\nWhy: because\n# hint\n\n" + kHelp,
       {},
       false,
       "fix(core): Summary\n\nWhy: because\n\n# hint\n\n" + kHelp},
      {"template -s",
       "Summary\n\nSigned-off-by: T <t@e>\n# hint\n\n" + kHelp,
       {},
       false,
       "fix(core): Summary\n\nSigned-off-by: T <t@e>\n\n# hint\n\n" + kHelp},
      {"-v", "\n" + kHelp + kVerbose, {}, false, "fix(core): s\n\n" + kHelp + kVerbose},
      {"scissors", "fix(core): x\n\n" + kVerbose, {}, true, "fix(core): x\n\n" + kVerbose},
      // Trailers the amend's reading would turn into an answer or body: the
      // block as it is, after the footers.
      {"a closing trailer",
       "fix(core): x\n\nCloses: #894995\nSigned-off-by: T <t@e>\n\n" + kHelp,
       {},
       true,
       "fix(core): x\n\nCloses: #894995\nSigned-off-by: T <t@e>\n\n" + kHelp},
      {"a quarter trailers",
       "fix(core): x\n\nbody\nmore\nSigned-off-by: T <t@e>\n",
       {},
       true,
       "fix(core): x\n\nbody\nmore\nSigned-off-by: T <t@e>\n"},
      {"a comment inside",
       "fix(core): x\n\nAcked-by: A\n# why\nSigned-off-by: T <t@e>\n",
       {},
       true,
       "fix(core): x\n\nAcked-by: A\n# why\nSigned-off-by: T <t@e>\n"},
      // Not a trailer: a "#" inside a line, a line of its own.
      {"Refs #12", "Refs #12\n", {}, false, "fix(core): Refs #12\n"},
  };
  for (const Case& c : kCases) {
    std::string comment = CommentString(c.file, c.comment);
    GitFileParts parts = SplitGitFile(c.file, comment);
    StartingPoint start = HookStart(parts.Message, comment, c.amend);
    CommitDetails details;
    const AnswerTexts& answers = start.Answers;
    details.Type = ChooseType(answers[Field::kType].value_or("fix"));
    details.Scope = answers[Field::kScope].value_or("core");
    details.Subject = answers[Field::kSubject].value_or("s");
    details.Body = answers[Field::kBody];
    details.BreakingChange = answers[Field::kBreakingChange];
    details.Closes = answers[Field::kCloses];
    details.Kept = start.Kept;
    details.Amended = start.Amended;
    ASSERT_NE(details.Type, nullptr) << c.what;
    EXPECT_EQ(HookFileText(GenerateCommit(details), parts.Comments), c.want) << c.what;
    EXPECT_EQ(start.Note, "") << c.what;
    if (c.body) {
      EXPECT_EQ(answers[Field::kBody], c.body) << c.what;
    }
  }
}

// What git's clean-up after its editor drops of an answer: the note names
// the first such line.
TEST(FirstDroppedLine, CommentLinesOrTheScissors) {
  struct Case {
    std::optional<std::string> cleanup;
    std::string comment, text;
    size_t want;
  };
  const Case kCases[] = {
      {{}, "#", "#42 was the cause", 1},
      {{}, "#", "see\n#42 was the cause", 2},
      {"strip", "#", "see\n #42 indented", 0},
      {{}, ";", "see\n#42\n;x", 3},
      {"whitespace", "#", "#42", 0},
      {"verbatim", "#", "#42", 0},
      {"scissors", "#", "#42", 0},
      {"scissors", "#", "a\n# ------------------------ >8 ------------------------\nb", 2},
      {{}, "#", "Closes fix #7", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FirstDroppedLine(c.text, EditorCleanup(c.cleanup, c.comment)), c.want) << c.text;
  }
}

}  // namespace
