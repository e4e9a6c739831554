#pragma once

// The file git hands its prepare-commit-msg hook, read as git reads it: the
// message git or an earlier step wrote, git's comment block below it, the
// trailers at its end, and what git's clean-up after the editor will drop.
// Also the copy of the last message the hook composed, kept in the git
// directory as git keeps COMMIT_EDITMSG.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "commit/repository.h"

// The line after git's comment string that ends the part of the file git
// reads: "# ------------------------ >8 ------------------------".
inline constexpr std::string_view kScissors =
    " ------------------------ >8 ------------------------";

// The comment string git uses for its file and its clean-up, given the
// setting (core.commentChar or core.commentString, nothing when unset: "#").
// With "auto" git chose it before writing its comments: the first of
// "#;@!$%^&|:" that starts no line of the message, or "#" when the message
// holds no "#" at all; file is what git wrote, message and comments.
std::string CommentString(std::string_view file, const std::optional<std::string>& setting);

// git's file in two: the message, and git's comment block after it (its
// help, status and, with -v, the scissors line and the diff below it). The
// block is the first scissors line (the comment string, kScissors and a line
// feed) and everything after it, together with the comment lines and blank
// lines right above it, or with none the comment lines and blank lines that
// end the file, from the first comment line of those on. A comment line
// inside the message (a merge's "# Conflicts:", a heading) is message. Both
// are views into file; the message keeps the blank lines above the block.
struct GitFileParts {
  std::string_view Message;
  std::string_view Comments;
};
GitFileParts SplitGitFile(std::string_view file, std::string_view comment);

// git's find_separator with the separators ":": where the separator of a
// trailer stands in line, after a token of ASCII letters, digits and
// hyphens, maybe followed by blanks; npos when there is none.
size_t TrailerSeparator(std::string_view line);

// The trailers git writes itself, which count as such wherever they stand.
bool IsGeneratedTrailer(std::string_view line);

// The trailer block of message as git's trailer rules find it (git
// interpret-trailers, commit -s, with the default trailer.separators ":" and
// no trailer.<token> set): the last paragraph after the title, when all of
// its lines that are not comments are trailers ("Token: value", "Token :
// value", continued by lines starting with a blank), or it holds a
// "Signed-off-by: " or "(cherry picked from commit " line and at least a
// quarter of its lines are trailers. A view into message; empty when there
// is none.
std::string_view TrailerBlock(std::string_view message, std::string_view comment);

// The lines of TrailerBlock that start a trailer, each without white space
// at its end, in order.
std::vector<std::string_view> TrailerLines(std::string_view message, std::string_view comment);

// What git's clean-up after its editor drops, for commit.cleanup (nothing
// when unset: "default"): the comment lines ("default", "strip"), and with
// "scissors" everything from a scissors line on. "whitespace" and
// "verbatim" drop neither.
struct Cleanup {
  std::string Comment;
  bool DropsComments = false;
  bool Cuts = false;
};
Cleanup EditorCleanup(const std::optional<std::string>& setting, std::string comment);

// The number (from 1) of the first line of text that the clean-up drops,
// 0 when it drops none: a line that starts with the comment string, or the
// scissors line.
size_t FirstDroppedLine(std::string_view text, const Cleanup& cleanup);

// The message the hook composed last in this repository, from the file it
// keeps in the git directory of this working tree; nothing when there is
// none, it is not a regular file or it is larger than kMessageLimit.
std::optional<std::string> LastComposed(std::chrono::milliseconds deadline);

// Keeps message as the one LastComposed gives: written to a new owner-only
// file beside it, then renamed over it, so that a link planted under the
// name is replaced, never followed.
std::optional<Failure> KeepComposed(std::string_view message, std::chrono::milliseconds deadline);

// The same for the file at path itself (what KeepComposed writes to, and
// LastComposed reads from, once git has named it).
std::optional<Failure> WriteKeptFile(const std::string& path, std::string_view message);
std::optional<std::string> ReadKeptFile(const std::string& path);
