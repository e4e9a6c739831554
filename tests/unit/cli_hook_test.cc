#include "cli/hook.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

TEST(HookFileText, TheMessageThenGitsComments) {
  const std::string kHelp =
      "# Please enter the commit message for your changes. Lines starting\n"
      "# with '#' will be ignored, and an empty message aborts the commit.\n"
      "#\n"
      "# On branch main\n";
  const std::string kVerbose =
      "# ------------------------ >8 ------------------------\n"
      "# Do not modify or remove the line above.\n"
      "diff --git a/f b/f\n"
      "+x\n";
  struct Case {
    std::string message, gitText, want;
  };
  const Case kCases[] = {
      // git commit: an empty line, then the help.
      {"fix(core): s", "\n" + kHelp, "fix(core): s\n\n" + kHelp},
      // GenerateCommit's empty line at the end of a message without footers.
      {"fix(core): s\n\nbody\n\n", "\n" + kHelp, "fix(core): s\n\nbody\n\n" + kHelp},
      // --amend: the previous message goes, the help stays.
      {"feat(a): new", "fix(core): old\n\nold body\n\n" + kHelp, "feat(a): new\n\n" + kHelp},
      // A template's text goes; its own comment lines stay with git's.
      {"feat(a): s", "Summary:\n# why\n\n" + kHelp, "feat(a): s\n\n# why\n\n" + kHelp},
      // git commit -v: the diff below the scissors stays for the editor.
      {"feat(a): s", "\n" + kHelp + kVerbose, "feat(a): s\n\n" + kHelp + kVerbose},
      // --no-edit: git writes no comments.
      {"feat(a): s\n\nCloses fix #7", "", "feat(a): s\n\nCloses fix #7\n"},
      {"feat(a): s", "\n", "feat(a): s\n"},
      // A "#" inside a line is no comment.
      {"feat(a): s", "Refs #12\n", "feat(a): s\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(HookFileText(c.message, c.gitText), c.want) << c.gitText;
  }
}

}  // namespace
