#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"

// Where a child's standard output and standard error go.
enum class ChildOutput {
  kTogether,  // one pipe for both, in the order written
  kApart,     // a pipe each
};

// Someone following a run while it lasts, called from the loop that drains
// the output, on the calling thread.
struct ProcessWatch {
  // Given the bytes as they arrive, which are then not collected.
  std::function<void(std::string_view)> Output;
  // Milliseconds until Tick wants to be called, negative for no call.
  std::function<int()> TickIn;
  // Called whenever the loop wakes up, TickIn's time having come or not.
  std::function<void()> Tick;
};

// A limit on a run: it has ended, with its output closed, within Deadline
// and written at most Limit bytes in all, or it is cut short.
struct ProcessBounds {
  std::chrono::milliseconds Deadline;
  size_t Limit;
};

// How to start a program: the file at Path directly, never through a shell,
// with the argument vector Name, Args and the environment Env
// (null-terminated, passed as it is); standard input is the null device,
// read-only, and nothing else of ours is inherited.
struct ProcessOptions {
  const char* Path = nullptr;
  const char* Name = nullptr;  // argv[0]
  std::span<const std::string> Args;
  const char* const* Env = nullptr;
  ChildOutput Output = ChildOutput::kTogether;
  const ProcessWatch* Watch = nullptr;
  std::optional<ProcessBounds> Bounds;
};

// How a run ended and what it wrote.
struct ProcessRun {
  bool Exited = false;  // ended by itself; else ended by a signal
  int Status = 0;       // the exit status, or the signal's number
  bool CoreDumped = false;
  bool CutShort = false;             // out of bounds: killed (by its process ID) and reaped
  std::string Out;                   // standard output, and standard error with kTogether
  std::string Err;                   // standard error with kApart
  std::optional<Failure> ReadError;  // the output could not be read in full
};

// Runs a program and returns once it has ended and every process holding its
// output pipes (a background process it left, say) has closed them; without
// bounds neither wait has a time limit. A run with bounds that cannot be
// followed to its end is cut short. A failure means the program could not be
// started ("open /dev/null: ...", "pipe2: ...", "fork/exec PATH: ...") or
// waited for ("wait: ...").
std::optional<Failure> RunProcess(const ProcessOptions& options, ProcessRun* run);
