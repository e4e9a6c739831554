/*
 * Checks how the message file is named, created, filled and removed, using real files in a
 * temporary directory of each test. CreateMessageFile takes its number source as a plain function,
 * so sources with known results can force a name to be taken and count the draws in a shared
 * variable. A successful call fills a MessageFile with the path and an open descriptor,
 * WriteMessage writes through that descriptor, and the end of the object closes and removes the
 * file. The remaining tests cover joining paths, choosing the temporary directory and reading
 * random numbers.
 */
#include "commit/message_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace std::string_literals;

namespace {

// Number sources for CreateMessageFile, which takes a plain function.
int calls = 0;
// Gives the same number each time, so a taken git_commit_7 stays taken however often it is drawn.
uint32_t Seven() {
  ++calls;
  return 7;
}
// Has the most digits a 32-bit number can have, and would turn negative if printed as signed.
uint32_t Largest() { return UINT32_MAX; }
uint32_t Zero() { return 0; }
// 7, 8, 9, ...: a taken name first, then the next.
uint32_t Counting() { return static_cast<uint32_t>(7 + calls++); }

mode_t ModeOf(const std::string& path) {
  // Uses lstat so that a symbolic link is judged itself and not its target. The mask drops the
  // file type and keeps the permission bits.
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the umask for one scope.
struct ScopedUmask {
  mode_t saved;
  // umask returns the previous mask, so one call both sets the new one and saves the old.
  explicit ScopedUmask(mode_t mask) : saved(umask(mask)) {}
  ~ScopedUmask() { umask(saved); }
};

class MessageFileTest : public testing::Test {
 protected:
  // The counter is a global that outlives the fixture, so each test has to start it from zero.
  void SetUp() override { calls = 0; }
  ScopedTempDir dir_;
};

TEST_F(MessageFileTest, NameIsRandomDigits) {
  MessageFile file;
  std::optional<Failure> failure = CreateMessageFile(dir_.Path(), RandomNumber, &file);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  const std::string prefix = dir_ / "git_commit_";
  ASSERT_EQ(file.Path.compare(0, prefix.size(), prefix), 0) << file.Path;
  std::string digits = file.Path.substr(prefix.size());
  ASSERT_GE(digits.size(), 1u);
  // The largest number, 4294967295, has ten digits.
  ASSERT_LE(digits.size(), 10u);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
  // Numbers are written without padding, so a leading zero is right only for zero itself.
  EXPECT_TRUE(digits == "0" || digits[0] != '0') << digits;
  // Ten digits can go beyond 32 bits, as 9999999999 does, hence the wider conversion.
  EXPECT_LE(std::strtoull(digits.c_str(), nullptr, 10), uint64_t{UINT32_MAX});
  EXPECT_TRUE(Exists(file.Path));
}

TEST_F(MessageFileTest, PathJoinsWithOneSlash) {
  struct Case {
    std::string dir;
    uint32_t (*number)();
    std::string want;
  };
  // A slash is added only where the directory does not end in one. Slashes already there stay, so
  // "//" is not reduced to one.
  const Case kCases[] = {
      {dir_.Path(), Seven, dir_ / "git_commit_7"},
      {dir_.Path() + "/", Largest, dir_ / "git_commit_4294967295"},
      {dir_.Path() + "//", Zero, dir_.Path() + "//git_commit_0"},
  };
  for (const Case& c : kCases) {
    MessageFile file;
    std::optional<Failure> failure = CreateMessageFile(c.dir, c.number, &file);
    ASSERT_FALSE(failure.has_value()) << failure->Text;
    EXPECT_EQ(file.Path, c.want);
    EXPECT_TRUE(Exists(c.want)) << c.want;
  }
}

TEST_F(MessageFileTest, OwnerOnlyReadWriteCloseOnExec) {
  // The mask 0277 is the telling one: a file created with mode 0600 under it would end up as 0400.
  // Getting 0600 under every mask means that the mode cannot be left to the creating call alone.
  for (mode_t mask : {mode_t{0277}, mode_t{0}, mode_t{022}}) {
    ScopedUmask scoped(mask);
    MessageFile file;
    std::optional<Failure> failure = CreateMessageFile(dir_.Path(), RandomNumber, &file);
    ASSERT_FALSE(failure.has_value()) << failure->Text;
    EXPECT_EQ(ModeOf(file.Path), 0600u) << "umask " << std::oct << mask;
    int flags = fcntl(file.Fd, F_GETFD);
    ASSERT_NE(flags, -1);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    // F_GETFL reports other flags too, so the access mode has to be masked out before comparing.
    EXPECT_EQ(fcntl(file.Fd, F_GETFL) & O_ACCMODE, O_RDWR);
  }
}

TEST_F(MessageFileTest, NeverOpensAnExistingName) {
  WriteFile(dir_ / "git_commit_7", "keep", 0644);
  MessageFile file;
  std::optional<Failure> failure = CreateMessageFile(dir_.Path(), Seven, &file);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, "createtemp " + dir_ / "git_commit_*: file already exists");
  // The number source never gives a free name, so this is the full count of attempts before giving
  // up. The message then names the pattern with * and not one of the numbers.
  EXPECT_EQ(calls, 10000);
  EXPECT_EQ(file.Fd, -1);
  EXPECT_EQ(ReadFile(dir_ / "git_commit_7"), "keep");
  EXPECT_EQ(ModeOf(dir_ / "git_commit_7"), 0644u);

  // A slash at the end of the directory must not be doubled in the message.
  failure = CreateMessageFile(dir_.Path() + "/", Seven, &file);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, "createtemp " + dir_ / "git_commit_*: file already exists");
}

TEST_F(MessageFileTest, DrawsAgainOnlyWhenTheNameIsTaken) {
  WriteFile(dir_ / "git_commit_7", "keep", 0644);
  MessageFile file;
  std::optional<Failure> failure = CreateMessageFile(dir_.Path(), Counting, &file);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(file.Path, dir_ / "git_commit_8");
  // One draw for the taken 7 and one for the free 8.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile(dir_ / "git_commit_7"), "keep");
}

TEST_F(MessageFileTest, PlantedLinksAreNotFollowed) {
  WriteFile(dir_ / "target", "keep", 0644);
  // One link leads to an existing file and the other to nothing. Following the first would
  // overwrite target and following the second would create absent; as both names count as taken,
  // the third draw, 9, is used.
  ASSERT_EQ(symlink((dir_ / "target").c_str(), (dir_ / "git_commit_7").c_str()), 0);
  ASSERT_EQ(symlink((dir_ / "absent").c_str(), (dir_ / "git_commit_8").c_str()), 0);
  MessageFile file;
  std::optional<Failure> failure = CreateMessageFile(dir_.Path(), Counting, &file);
  ASSERT_FALSE(failure.has_value()) << failure->Text;
  EXPECT_EQ(file.Path, dir_ / "git_commit_9");
  EXPECT_EQ(ReadFile(dir_ / "target"), "keep");
  EXPECT_EQ(ModeOf(dir_ / "target"), 0644u);
  EXPECT_FALSE(Exists(dir_ / "absent"));
}

TEST_F(MessageFileTest, OtherFailuresEndAtOnce) {
  WriteFile(dir_ / "file", "", 0644);
  struct Case {
    std::string dir, want;
  };
  const Case kCases[] = {
      {dir_ / "missing", "open " + dir_ / "missing/git_commit_7: no such file or directory"},
      {dir_ / "missing/", "open " + dir_ / "missing/git_commit_7: no such file or directory"},
      {dir_ / "file", "open " + dir_ / "file/git_commit_7: not a directory"},
  };
  for (const Case& c : kCases) {
    // The counter runs on between cases, so it is reset here to show that each one draws a single
    // number. Drawing again could not help when the directory is missing or is a file.
    calls = 0;
    MessageFile file;
    std::optional<Failure> failure = CreateMessageFile(c.dir, Seven, &file);
    ASSERT_TRUE(failure.has_value()) << c.dir;
    EXPECT_EQ(failure->Text, c.want);
    EXPECT_EQ(calls, 1) << c.dir;
  }
}

TEST_F(MessageFileTest, DestructorClosesAndRemoves) {
  std::string path;
  int fd;
  {
    MessageFile file;
    std::optional<Failure> failure = CreateMessageFile(dir_.Path(), RandomNumber, &file);
    ASSERT_FALSE(failure.has_value()) << failure->Text;
    // Path and descriptor are copied out, since both have to be examined after the object is gone.
    path = file.Path;
    fd = file.Fd;
    ASSERT_TRUE(Exists(path));
  }
  EXPECT_FALSE(Exists(path));
  // Cleared first, so that EBADF can only come from the calls that follow.
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(MessageFileTest, WriteMessageWritesExactBytes) {
  std::string large;
  // Each line contains the size reached so far, which makes lines differ and a lost or repeated
  // piece visible. At 1 MiB, it also goes beyond what a single small write would cover.
  while (large.size() < 1024 * 1024) {
    large += "行 " + std::to_string(large.size()) + "\n";
  }
  // The s suffix keeps the zero byte inside the third text, where a plain literal would end at it.
  const std::string kCases[] = {
      "",
      "fix(parser): reject empty input\n\nCloses fix #7",
      "a\0b\r\n\xff\n\n"s,
      large,
  };
  for (const std::string& text : kCases) {
    MessageFile file;
    std::optional<Failure> failure = CreateMessageFile(dir_.Path(), RandomNumber, &file);
    ASSERT_FALSE(failure.has_value()) << failure->Text;
    failure = WriteMessage(file, text);
    ASSERT_FALSE(failure.has_value()) << failure->Text;
    // Read while the descriptor is still open, so the bytes must have reached the file without
    // waiting for a close. The plain comparison keeps a megabyte out of the failure output.
    EXPECT_TRUE(ReadFile(file.Path) == text) << "size " << text.size();
  }
}

TEST_F(MessageFileTest, WriteMessageFailure) {
  WriteFile(dir_ / "readonly", "", 0644);
  MessageFile file;
  // Filled by hand with a descriptor open for reading only, on which write fails with EBADF. The
  // object then owns both, so its destructor closes the descriptor and removes the file.
  file.Path = dir_ / "readonly";
  file.Fd = open(file.Path.c_str(), O_RDONLY);
  ASSERT_GE(file.Fd, 0);
  std::optional<Failure> failure = WriteMessage(file, "text");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Text, "write " + dir_ / "readonly: bad file descriptor");
}

TEST(JoinDir, OneSlashBetween) {
  EXPECT_EQ(JoinDir("/tmp", "x"), "/tmp/x");
  EXPECT_EQ(JoinDir("/tmp/", "x"), "/tmp/x");
  EXPECT_EQ(JoinDir("/", "x"), "/x");
  EXPECT_EQ(JoinDir("rel/dir", "x"), "rel/dir/x");
  EXPECT_EQ(JoinDir("a/./b//", "x"), "a/./b//x");  // not cleaned
}

// Sets or unsets TMPDIR for one scope.
struct ScopedTmpdir {
  // Holds nothing if the variable was unset, which the destructor has to tell apart from set but
  // empty.
  std::optional<std::string> saved;
  explicit ScopedTmpdir(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) {
      // Copies the text, because the pointer from getenv may not survive the setenv or unsetenv
      // below.
      saved = old;
    }
    if (value == nullptr) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", value, 1);
    }
  }
  ~ScopedTmpdir() {
    if (saved) {
      setenv("TMPDIR", saved->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
};

TEST(TempDir, FromTmpdirOrTmp) {
  struct Case {
    const char* tmpdir;
    std::string want;
  };
  // An empty value counts as unset. Everything else comes back as it is, with its trailing slash,
  // its .. or even as a single space.
  const Case kCases[] = {
      {nullptr, "/tmp"}, {"", "/tmp"}, {"/var/tmp/", "/var/tmp/"}, {"rel/../dir", "rel/../dir"},
      {" ", " "},
  };
  for (const Case& c : kCases) {
    ScopedTmpdir scoped(c.tmpdir);
    EXPECT_EQ(TempDir(), c.want) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST_F(MessageFileTest, ReadRandomDevice) {
  // Only the first four of the five bytes are used, in the machine's own byte order: 0x7ffe8001 on
  // a little-endian one. A file of three bytes is too short and makes the read fail.
  const unsigned char kBytes[] = {0x01, 0x80, 0xfe, 0x7f, 0x55};
  WriteFile(dir_ / "five", std::string(reinterpret_cast<const char*>(kBytes), 5));
  WriteFile(dir_ / "three", "abc");
  uint32_t want;
  std::memcpy(&want, kBytes, sizeof want);
  // dup returns the lowest free descriptor, so closing it again tells which number the next one
  // will get.
  int lowestFree = dup(0);  // reads that leave no descriptor behind keep it free
  close(lowestFree);
  uint32_t number = 0;
  EXPECT_TRUE(ReadRandomDevice((dir_ / "five").c_str(), &number));
  EXPECT_EQ(number, want);
  EXPECT_FALSE(ReadRandomDevice((dir_ / "three").c_str(), &number));
  EXPECT_FALSE(ReadRandomDevice((dir_ / "missing").c_str(), &number));

  uint32_t first = 0;
  ASSERT_TRUE(ReadRandomDevice("/dev/urandom", &first));
  bool varied = false;
  // One repeat can happen by chance, but eight further draws all equal to the first have odds of 1
  // in 2^256.
  for (int i = 0; i < 8 && !varied; ++i) {
    ASSERT_TRUE(ReadRandomDevice("/dev/urandom", &number));
    varied = number != first;
  }
  EXPECT_TRUE(varied);
  int fd = dup(0);
  // Getting the same number again shows that none of the reads, the failed ones included, left a
  // descriptor open.
  EXPECT_EQ(fd, lowestFree);
  close(fd);
}

TEST(RandomNumber, Varies) {
  uint32_t first = RandomNumber();
  bool varied = false;
  // Stops at the first number that differs; as above, eight repeats in a row are as good as
  // impossible for a varying source.
  for (int i = 0; i < 8 && !varied; ++i) {
    varied = RandomNumber() != first;
  }
  EXPECT_TRUE(varied);
}

}  // namespace
