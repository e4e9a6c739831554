// The tests' own temporary directories: every check that a run left its
// temporary directory empty counts on ListDir, and a directory left behind
// fills the shared /tmp.
#include "support/temp_dir.h"

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(ScopedTempDir, ListsWhatIsInsideAndRemovesItAll) {
  ScopedTempDir outside;
  WriteFile(outside / "kept", "kept");
  std::string path;
  {
    ScopedTempDir dir;
    path = dir.Path();
    EXPECT_EQ(ListDir(path), Names{});
    const std::string bytes("two\0bytes", 9);
    WriteFile(dir / "b", bytes, 0600);
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    WriteFile(dir / "a/.hidden", "");
    ASSERT_EQ(mkdir((dir / "a/sealed").c_str(), 0755), 0);
    WriteFile(dir / "a/sealed/x", "");
    ASSERT_EQ(symlink((outside / "kept").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(ListDir(path), (Names{"a", "b", "link"}));
    EXPECT_EQ(ListDir(dir / "a"), (Names{".hidden", "sealed"}));
    EXPECT_EQ(ReadFile(dir / "b"), bytes);
    struct stat st;
    ASSERT_EQ(stat((dir / "b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Read-only directories, as tests of unwritable places leave them.
    ASSERT_EQ(chmod((dir / "a/sealed").c_str(), 0500), 0);
    ASSERT_EQ(chmod((dir / "a").c_str(), 0500), 0);
  }
  EXPECT_FALSE(Exists(path));
  // The link was removed, not what it named.
  EXPECT_EQ(ReadFile(outside / "kept"), "kept");
}

TEST(ScopedTempDir, MissingPathsReadAsNothing) {
  ScopedTempDir dir;
  EXPECT_EQ(ReadFile(dir / "absent"), "");
  EXPECT_EQ(ListDir(dir / "absent"), Names{});
  EXPECT_FALSE(Exists(dir / "absent"));
  ASSERT_EQ(symlink((dir / "absent").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(Exists(dir / "dangling"));
}

}  // namespace
