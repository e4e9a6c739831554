/*
 * Runs the program with -author and checks its status, line count and silent stderr.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "harness.h"

TEST(Smoke, AuthorWritesSixLines) {
  RunResult r = RunCmsg({.Args = {"-author"}});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 6);
  EXPECT_EQ(r.Err, "");
}
