// Times what the first ask at a terminal reads of the repository's own
// conventions: the top of the work tree found, the commit-lint configuration
// found and read (with what it extends from node_modules) and the packages
// its workspace files name. Built with the tests (bench_conventions); run by
// bench/conventions, which makes the repository.
//
// Usage: bench_conventions WORKDIR [RUNS]
// Prints the first run (which loads the YAML library) and the median and the
// slowest of the others, in milliseconds, and what was read.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commit/conventions.h"
#include "commit/tree_files.h"
#include "commit/workspace.h"

namespace {

struct Read {
  size_t rules = 0;
  size_t packages = 0;
  std::string source;
};

Read ReadAll(const std::string& workDir) {
  Read read;
  std::optional<std::string> top = WorkTreeTop(workDir);
  if (!top) {
    return read;
  }
  if (std::optional<Conventions> conventions = ReadConventions(workDir, *top)) {
    read.rules = conventions->Rules.size();
    read.source = conventions->Source;
  }
  read.packages = WorkspacePackages(TreeFiles(*top)).size();
  return read;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_conventions WORKDIR [RUNS]\n");
    return 2;
  }
  std::string workDir = argv[1];
  int runs = argc > 2 ? std::atoi(argv[2]) : 200;
  std::vector<double> times;
  Read read;
  for (int i = 0; i <= runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    read = ReadAll(workDir);
    times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  double first = times.front();
  times.erase(times.begin());
  std::sort(times.begin(), times.end());
  std::printf("configuration %s: %zu rules; %zu workspace packages\n",
              read.source.empty() ? "(none)" : read.source.c_str(), read.rules, read.packages);
  std::printf("first run: %.3f ms; median of %d more: %.3f ms; slowest: %.3f ms\n", first, runs,
              times[times.size() / 2], times.back());
  return 0;
}
