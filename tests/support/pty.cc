#include "support/pty.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

Pty::Pty() {
  master_.Reset(posix_openpt(O_RDWR | O_NOCTTY));
  EXPECT_TRUE(master_.Valid());
  EXPECT_EQ(grantpt(master_.Get()), 0);
  EXPECT_EQ(unlockpt(master_.Get()), 0);
  const char* name = ptsname(master_.Get());
  EXPECT_NE(name, nullptr);
  if (name != nullptr) {
    slave_.Reset(open(name, O_RDWR | O_NOCTTY));
  }
  EXPECT_TRUE(slave_.Valid());
}

termios Pty::Settings() const {
  termios now{};
  EXPECT_EQ(tcgetattr(slave_.Get(), &now), 0);
  return now;
}

void Pty::Set(const termios& settings) {
  EXPECT_EQ(tcsetattr(slave_.Get(), TCSANOW, &settings), 0);
}

void Pty::Type(std::string_view keys) {
  EXPECT_EQ(write(master_.Get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

std::string Pty::Written() {
  std::string out;
  pollfd ready = {.fd = master_.Get(), .events = POLLIN};
  while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
    char block[4096];
    ssize_t n = read(master_.Get(), block, sizeof block);
    if (n <= 0) {
      break;
    }
    out.append(block, static_cast<size_t>(n));
  }
  return out;
}

StdoutOn::StdoutOn(int fd) {
  std::fflush(stdout);
  saved_.Reset(dup(1));
  EXPECT_EQ(dup2(fd, 1), 1);
}

void StdoutOn::Restore() {
  if (saved_.Valid()) {
    std::fflush(stdout);
    dup2(saved_.Get(), 1);
    saved_.Reset();
  }
}
