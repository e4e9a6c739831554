#include "commit/git_run.h"

#include <cerrno>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

// The name of an environment entry: what comes before its first "=", or all
// of it.
std::string_view EntryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

const char* const kNotFound = "executable file not found in $PATH";
const char* const kRelative = "cannot run executable found relative to current directory";

Failure ExecFailure(const char* why) { return Failure{std::string("exec: \"git\": ") + why}; }

// stat follows symbolic links, so a link to an executable counts and a dangling one does not.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  // AT_EACCESS asks for the effective user and group, the identity that exec itself is checked
  // against.
  if (faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) {
    return true;
  }
  // Where the check is missing or refused, any execute bit will do.
  if (errno == ENOSYS || errno == EPERM) {
    return (st.st_mode & 0111) != 0;
  }
  return false;
}

}  // namespace

// Keeps a stack of views into path and joins it at the end: "/a/./b//../git" pushes a and b, pops
// b at "..", and gives "/a/git".
std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view element = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (element.empty() || element == ".") {
      continue;
    }
    if (element == "..") {
      // A kept ".." must not be popped by the next one: "a/../../git" drops a, keeps the second
      // "..", and gives "../git".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
      }  // ".." above the root is the root
      continue;
    }
    kept.push_back(element);
  }
  std::string clean = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) {
      clean += '/';
    }
    clean += kept[i];
  }
  return clean.empty() ? "." : clean;
}

std::optional<Failure> LookPath(const char* pathEnv, std::string* found) {
  // An unset or empty PATH searches nowhere: there is no default path.
  std::string_view rest = pathEnv == nullptr ? "" : pathEnv;
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    if (colon == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(colon + 1);
      // Without this the loop would end here, and "/bin:" would search /bin but not the current
      // directory.
      if (rest.empty()) {
        rest = ".";  // a trailing ":" is one more empty entry
      }
    }
    if (entry.empty()) {
      entry = ".";
    }
    // An entry of "." becomes "./git" and is cleaned to "git", so the first character alone tells
    // a relative find from an absolute one.
    std::string candidate = CleanPath(std::string(entry) + "/git");
    if (IsExecutableFile(candidate)) {
      // A git picked up from the current directory is not run: the
      // repository being committed could have planted it.
      if (candidate[0] != '/') {
        // The search ends here instead of trying later entries: with ".:/usr/bin" and an
        // executable ./git, /usr/bin/git is not reached.
        return ExecFailure(kRelative);
      }
      *found = std::move(candidate);
      return std::nullopt;
    }
  }
  return ExecFailure(kNotFound);
}

std::vector<std::string> GitArgs(const CommitOptions& options, const std::string& file) {
  std::vector<std::string> args{"commit"};
  if (options.Amend) {
    args.emplace_back("--amend");
  }
  if (options.Sign) {
    args.emplace_back("-S");
  }
  args.emplace_back("-F");
  args.push_back(file);
  return args;
}

std::vector<const char*> FirstOfEachName(const char* const* env) {
  std::vector<const char*> kept;
  std::unordered_set<std::string_view> names;
  for (; env != nullptr && *env != nullptr; ++env) {
    // insert reports true only for a name not seen before, so A=1, B=2, A=3 leaves A=1, B=2.
    if (names.insert(EntryName(*env)).second) {
      kept.push_back(*env);
    }
  }
  kept.push_back(nullptr);
  return kept;
}

std::vector<const char*> GitEnvironment(const char* const* env, bool sign, const char* tty,
                                        std::string* gpgTty) {
  std::vector<const char*> kept = FirstOfEachName(env);
  if (!sign || tty == nullptr || *tty == '\0') {
    return kept;
  }
  for (const char* entry : kept) {
    // Even an empty value is the user's choice.
    if (entry != nullptr && EntryName(entry) == "GPG_TTY") {
      return kept;
    }
  }
  *gpgTty = std::string("GPG_TTY=") + tty;
  // Goes in before the closing nullptr, which must stay last. The pointer is into *gpgTty, so
  // changing that string afterwards would invalidate it.
  kept.insert(kept.end() - 1, gpgTty->c_str());
  return kept;
}

std::optional<Failure> RunGit(const std::string& path, const std::vector<std::string>& args,
                              const char* const* env, GitRun* run, const ProcessWatch* watch) {
  ProcessOptions options;
  options.Path = path.c_str();
  options.Name = "git";
  options.Args = args;
  options.Env = env;
  options.Watch = watch;
  ProcessRun done;
  if (auto failure = RunProcess(options, &done)) {
    return failure;
  }
  run->Exited = done.Exited;
  run->Status = done.Status;
  run->CoreDumped = done.CoreDumped;
  run->Output = std::move(done.Out);
  run->ReadError = std::move(done.ReadError);
  return std::nullopt;
}

std::optional<QueryRun> RunQuery(const std::string& path, const std::vector<std::string>& args,
                                 std::chrono::milliseconds deadline, size_t limit) {
  std::vector<const char*> env = FirstOfEachName(environ);
  ProcessOptions options;
  options.Path = path.c_str();
  options.Name = "git";
  options.Args = args;
  options.Env = env.data();
  options.Output = ChildOutput::kApart;
  options.Bounds = ProcessBounds{deadline, limit};
  ProcessRun done;
  // RunProcess comes first, so done is judged only after a run that did not fail. A non-zero exit
  // status is still an answer and goes to the caller in Status.
  if (RunProcess(options, &done) || done.CutShort || done.ReadError || !done.Exited) {
    return std::nullopt;
  }
  return QueryRun{done.Status, std::move(done.Out), std::move(done.Err)};
}
