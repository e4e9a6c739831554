#include "commit/git_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.h"
#include "base/io.h"
#include "base/text.h"
#include "commit/git_run.h"

namespace {

// The name of the kept copy in the git directory, beside COMMIT_EDITMSG.
constexpr std::string_view kKeptName = "CMSG_EDITMSG";

// A line of text: where it starts and its length without the line feed.
struct Line {
  size_t Begin;
  std::string_view Text;
  bool Ended;  // a line feed follows it
};

std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    bool ended = end != std::string_view::npos;
    if (!ended) {
      end = text.size();
    }
    lines.push_back({begin, text.substr(begin, end - begin), ended});
    begin = end + 1;
  }
  return lines;
}

// C's isspace in the "C" locale, as git's own tests of blank lines use.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBlankLine(std::string_view line) {
  for (char c : line) {
    if (!IsSpace(c)) {
      return false;
    }
  }
  return true;
}

// The comment string git settles on for "auto", given the message it wrote.
std::string AutoChoice(std::string_view message) {
  if (message.find('#') == std::string_view::npos) {
    return "#";
  }
  std::string candidates = "#;@!$%^&|:";
  auto strike = [&](char c) {
    size_t at = candidates.find(c);
    if (at != std::string::npos) {
      candidates[at] = ' ';
    }
  };
  strike(message[0]);
  for (size_t i = 0; i + 1 < message.size(); ++i) {
    if (message[i] == '\n' || message[i] == '\r') {
      strike(message[i + 1]);
    }
  }
  size_t first = candidates.find_first_not_of(' ');
  // git refuses to go on when every one is taken; "#" is as good as any then.
  return first == std::string::npos ? "#" : std::string(1, candidates[first]);
}

bool StartsTrailer(std::string_view line) {
  if (IsGeneratedTrailer(line)) {
    return true;
  }
  size_t separator = TrailerSeparator(line);
  return separator != std::string_view::npos && separator >= 1 && !IsSpace(line[0]);
}

// The index of the first line of the trailer block in lines, or lines.size().
size_t TrailerStart(const std::vector<Line>& lines, std::string_view comment) {
  auto isComment = [&](const Line& line) { return line.Text.starts_with(comment); };
  // What git's trailer search leaves out at the end: comment and blank lines.
  size_t end = lines.size();
  while (end > 0 && (isComment(lines[end - 1]) || IsBlankLine(lines[end - 1].Text))) {
    --end;
  }
  // The first paragraph is the title and never holds trailers.
  size_t title = 0;
  while (title < end && (isComment(lines[title]) || !IsBlankLine(lines[title].Text))) {
    ++title;
  }
  bool recognized = false;
  size_t trailers = 0, others = 0, continuations = 0;
  for (size_t i = end; i-- > title;) {
    std::string_view text = lines[i].Text;
    if (isComment(lines[i])) {
      others += continuations;
      continuations = 0;
      continue;
    }
    if (IsBlankLine(text)) {
      others += continuations;
      if ((recognized && trailers * 3 >= others) || (trailers > 0 && others == 0)) {
        return i + 1;
      }
      return lines.size();
    }
    if (IsGeneratedTrailer(text)) {
      ++trailers;
      continuations = 0;
      recognized = true;
    } else if (StartsTrailer(text)) {
      ++trailers;
      continuations = 0;
    } else if (IsSpace(text[0])) {
      ++continuations;
    } else {
      ++others;
      others += continuations;
      continuations = 0;
    }
  }
  return lines.size();
}

// The path git gives for the kept copy; nothing when git cannot tell.
std::optional<std::string> KeptPath(std::chrono::milliseconds deadline) {
  std::string git;
  if (LookPath(std::getenv("PATH"), &git)) {
    return std::nullopt;
  }
  std::optional<QueryRun> run =
      RunQuery(git, {"--no-optional-locks", "rev-parse", "--git-path", std::string(kKeptName)},
               deadline, 64 * 1024);
  if (!run || run->Status != 0 || run->Out.size() < 2 || run->Out.back() != '\n') {
    return std::nullopt;
  }
  std::string path = run->Out.substr(0, run->Out.size() - 1);
  if (path.find('\n') != std::string::npos) {
    return std::nullopt;
  }
  return path;
}

}  // namespace

size_t TrailerSeparator(std::string_view line) {
  bool blank = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ':') {
      return i;
    }
    if (!blank && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-')) {
      continue;
    }
    if (i != 0 && (c == ' ' || c == '\t')) {
      blank = true;
      continue;
    }
    break;
  }
  return std::string_view::npos;
}

bool IsGeneratedTrailer(std::string_view line) {
  return line.starts_with("Signed-off-by: ") || line.starts_with("(cherry picked from commit ");
}

std::string CommentString(std::string_view file, const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) {
    return "#";
  }
  if (*setting != "auto") {
    return *setting;
  }
  // git chose before it wrote its comments, from the message alone: the
  // candidate whose comment block leaves a message it would have chosen.
  for (char candidate : std::string_view("#;@!$%^&|:")) {
    std::string comment(1, candidate);
    GitFileParts parts = SplitGitFile(file, comment);
    if (!parts.Comments.empty() && AutoChoice(parts.Message) == comment) {
      return comment;
    }
  }
  return AutoChoice(file);
}

GitFileParts SplitGitFile(std::string_view file, std::string_view comment) {
  std::vector<Line> lines = LinesOf(file);
  size_t cut = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = lines[i].Text;
    if (lines[i].Ended && text.starts_with(comment) && text.substr(comment.size()) == kScissors) {
      cut = i;
      break;
    }
  }
  size_t start = cut;
  for (size_t i = cut; i-- > 0;) {
    if (lines[i].Text.starts_with(comment)) {
      start = i;
    } else if (!IsBlankLine(lines[i].Text)) {
      break;
    }
  }
  size_t at = start < lines.size() ? lines[start].Begin : file.size();
  return {file.substr(0, at), file.substr(at)};
}

std::string_view TrailerBlock(std::string_view message, std::string_view comment) {
  std::vector<Line> lines = LinesOf(message);
  size_t start = TrailerStart(lines, comment);
  if (start == lines.size()) {
    return message.substr(message.size());
  }
  // To the end of its last line that is neither blank nor a comment.
  size_t last = lines.size();
  while (last > start &&
         (lines[last - 1].Text.starts_with(comment) || IsBlankLine(lines[last - 1].Text))) {
    --last;
  }
  const Line& end = lines[last - 1];
  return message.substr(lines[start].Begin, end.Begin + end.Text.size() - lines[start].Begin);
}

std::vector<std::string_view> TrailerLines(std::string_view message, std::string_view comment) {
  std::vector<std::string_view> found;
  for (const Line& line : LinesOf(TrailerBlock(message, comment))) {
    if (!line.Text.starts_with(comment) && StartsTrailer(line.Text)) {
      found.push_back(TrimEnd(line.Text));
    }
  }
  return found;
}

Cleanup EditorCleanup(const std::optional<std::string>& setting, std::string comment) {
  Cleanup cleanup;
  cleanup.Comment = std::move(comment);
  std::string_view mode = setting ? std::string_view(*setting) : "default";
  if (mode == "scissors") {
    cleanup.Cuts = true;
  } else if (mode != "whitespace" && mode != "verbatim") {
    cleanup.DropsComments = true;  // "default", "strip", or one git refuses
  }
  return cleanup;
}

size_t FirstDroppedLine(std::string_view text, const Cleanup& cleanup) {
  std::vector<Line> lines = LinesOf(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i].Text;
    if (!line.starts_with(cleanup.Comment)) {
      continue;
    }
    if (cleanup.DropsComments ||
        (cleanup.Cuts && line.substr(cleanup.Comment.size()) == kScissors)) {
      return i + 1;
    }
  }
  return 0;
}

std::optional<std::string> ReadKeptFile(const std::string& path) {
  // Not blocking and not through a link: a FIFO or a link planted under the
  // name is no message.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMessageLimit) {
    return std::nullopt;
  }
  std::string content;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd.Get(), buf, sizeof buf);
    if (n > 0) {
      content.append(buf, static_cast<size_t>(n));
      if (content.size() > kMessageLimit) {
        return std::nullopt;
      }
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

std::optional<Failure> WriteKeptFile(const std::string& path, std::string_view message) {
  // mkstemp makes the file exclusively and owner-only; rename replaces
  // whatever has the name, a link included, without following it.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(mkstemp(temp.data()));
  if (!fd.Valid()) {
    return SystemFailure("open", temp, errno);
  }
  int err = WriteFully(fd.Get(), message);
  if (err == 0 && close(fd.Release()) != 0) {
    err = errno;
  }
  if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
  }
  if (err != 0) {
    unlink(temp.c_str());
    return SystemFailure("write", path, err);
  }
  return std::nullopt;
}

std::optional<std::string> LastComposed(std::chrono::milliseconds deadline) {
  std::optional<std::string> path = KeptPath(deadline);
  return path ? ReadKeptFile(*path) : std::nullopt;
}

std::optional<Failure> KeepComposed(std::string_view message, std::chrono::milliseconds deadline) {
  std::optional<std::string> path = KeptPath(deadline);
  if (!path) {
    return Failure{"git 未给出 git 目录"};
  }
  return WriteKeptFile(*path, message);
}
