// Runs a fuzz target once over each given file, and over each file in each
// given directory, as libFuzzer does with file arguments; names starting with
// "." are skipped. With this, every build replays the seed corpora and the
// kept regression inputs as ordinary tests, without clang or libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  std::fprintf(stderr, "%s (%zu bytes)\n", path.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  uint8_t none = 0;
  LLVMFuzzerTestOneInput(&none, 0);  // libFuzzer always tries the empty input too
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg = argv[i];
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.path().filename().string()[0] != '.') {
          paths.push_back(entry.path());
        }
      }
      std::sort(paths.begin(), paths.end());
    } else {
      paths.push_back(arg);
    }
    for (const auto& path : paths) {
      Run(path);
      ++files;
    }
  }
  if (files == 0) {
    std::fprintf(stderr, "no inputs given\n");
    return 2;
  }
  std::fprintf(stderr, "%zu inputs passed\n", files);
  return 0;
}
