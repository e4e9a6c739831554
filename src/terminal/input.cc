#include "terminal/input.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

// The whole text must match: "\033[12;40R" gives row 11, column 39, while a proper beginning such
// as "\033[12;" is kIncomplete, which tells Sift to read on.
ReportScan ScanReport(std::string_view bytes) {
  // ESC [ row ; column R, counted from 1.
  ReportScan scan;
  enum { kEscape, kBracket, kRow, kColumn } part = kEscape;
  int numbers[2] = {0, 0};
  int digits = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    switch (part) {
      case kEscape:
        if (c != '\033') {
          return scan;
        }
        part = kBracket;
        continue;
      case kBracket:
        if (c != '[') {
          return scan;
        }
        part = kRow;
        continue;
      case kRow:
      case kColumn:
        break;
    }
    int& number = numbers[part == kRow ? 0 : 1];
    // Six digits at most keep the value within 999999, so the int cannot overflow; a seventh digit
    // makes the bytes no report.
    if (c >= '0' && c <= '9' && digits < 6) {
      number = number * 10 + (c - '0');
      ++digits;
    } else if (part == kRow && c == ';' && digits > 0) {
      part = kColumn;
      digits = 0;
    } else if (part == kColumn && c == 'R' && digits > 0 && i + 1 == bytes.size() &&
               numbers[0] > 0 && numbers[1] > 0) {
      scan.Result = ReportScan::kReport;
      scan.Cursor = {numbers[0] - 1, numbers[1] - 1};
      return scan;
    } else {
      return scan;
    }
  }
  scan.Result = ReportScan::kIncomplete;
  return scan;
}

// Only counts the request: the caller must write the returned bytes once, in order, because
// replies are matched to requests by position alone.
std::string TerminalInput::Ask() {
  ++asked_;
  return "\033[6n";
}

std::optional<Position> TerminalInput::Answer(uint64_t n) const {
  auto found = answers_.find(n);
  if (found == answers_.end()) {
    return std::nullopt;
  }
  return found->second;
}

bool TerminalInput::Await(uint64_t n, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so keys and signals arriving meanwhile do not extend the wait.
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (answered_ < n) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) {
      return false;
    }
    char byte = 0;
    int got = ReadOne(&byte, static_cast<int>(left.count()));
    if (got == -1 && errno == EINTR) {
      continue;
    }
    if (got != 1) {
      return false;
    }
    if (byte == '\033') {
      if (Sift() < 0 && errno != EINTR) {
        return false;
      }
    } else {
      typed_.push_back(byte);
    }
  }
  return true;
}

bool TerminalInput::Waiting() {
  if (!typed_.empty()) {
    return true;
  }
  pollfd ready = {.fd = fd_, .events = POLLIN};
  return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

int TerminalInput::Next(char* byte, int timeoutMs) {
  for (;;) {
    if (!typed_.empty()) {
      *byte = typed_.front();
      typed_.pop_front();
      return 1;
    }
    int got = ReadOne(byte, timeoutMs);
    if (got != 1 || *byte != '\033' || !Awaiting()) {
      return got;
    }
    uint64_t before = answered_;
    if (Sift() < 0) {
      return -1;
    }
    // Without this return the loop would go back to ReadOne and, with a timeout of -1, block
    // although no key was typed.
    if (answered_ != before && typed_.empty()) {
      return -3;
    }
  }
}

std::string TerminalInput::TakeRead() {
  std::string read(typed_.begin(), typed_.end());
  typed_.clear();
  return read;
}

void TerminalInput::Unread(std::string_view bytes, size_t sifted) {
  std::string keys;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (at >= sifted && bytes[at] == '\033' && Awaiting()) {
      size_t end = bytes.find('R', at);
      if (end != std::string_view::npos) {
        ReportScan scan = ScanReport(bytes.substr(at, end + 1 - at));
        if (scan.Result == ReportScan::kReport) {
          Answered(scan.Cursor);
          at = end;
          continue;
        }
      }
    }
    keys.push_back(bytes[at]);
  }
  typed_.insert(typed_.begin(), keys.begin(), keys.end());
}

void TerminalInput::Answered(Position cursor) {
  answers_[++answered_] = cursor;
  // The map is ordered by number, so the oldest goes first: storing answer 17 drops answer 1, and
  // Answer(1) then gives nullopt.
  while (answers_.size() > 16) {
    answers_.erase(answers_.begin());
  }
}

int TerminalInput::ReadOne(char* byte, int timeoutMs) {
  if (timeoutMs >= 0 || wake_ >= 0) {
    pollfd ready[2] = {{.fd = fd_, .events = POLLIN}, {.fd = wake_, .events = POLLIN}};
    int n = poll(ready, wake_ >= 0 ? 2 : 1, timeoutMs);
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      return -2;
    }
    if (wake_ >= 0 && (ready[1].revents & POLLIN) != 0) {
      char drained[64];
      while (read(wake_, drained, sizeof drained) > 0) {
      }
      errno = EINTR;
      return -1;
    }
  }
  for (;;) {
    ssize_t n = read(fd_, byte, 1);
    if (n >= 0) {
      return static_cast<int>(n);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // a non-blocking descriptor
      pollfd ready = {.fd = fd_, .events = POLLIN};
      poll(&ready, 1, timeoutMs);
      if (timeoutMs >= 0) {
        return -2;
      }
      continue;
    }
    return -1;
  }
}

int TerminalInput::Sift() {
  // The terminal writes its answer at once: what is not there soon after the
  // ESC is a key's (ESC alone, or before another key).
  constexpr int kRestMs = 100;
  std::string bytes = "\033";
  for (;;) {
    ReportScan scan = ScanReport(bytes);
    if (scan.Result == ReportScan::kReport) {
      Answered(scan.Cursor);
      return 0;
    }
    if (scan.Result == ReportScan::kNotReport) {
      // An ESC that cut the sequence short may itself begin the answer.
      if (bytes.size() > 1 && bytes.back() == '\033') {
        typed_.insert(typed_.end(), bytes.begin(), bytes.end() - 1);
        bytes.erase(0, bytes.size() - 1);
        continue;
      }
      break;
    }
    char byte = 0;
    int got = ReadOne(&byte, kRestMs);
    if (got == -1 && errno == EINTR) {
      continue;
    }
    if (got != 1) {
      typed_.insert(typed_.end(), bytes.begin(), bytes.end());
      return got == -1 ? -1 : 0;
    }
    bytes.push_back(byte);
  }
  typed_.insert(typed_.end(), bytes.begin(), bytes.end());
  return 0;
}
