#include "git_fixture.h"

#include <cstdlib>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace git_e2e {

std::string FindProgramDir(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path == nullptr ? "" : path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t colon = rest.find(':', start);
    if (colon == std::string::npos) {
      colon = rest.size();
    }
    std::string dir = rest.substr(start, colon - start);
    start = colon + 1;
    struct stat st;
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && dir[0] == '/' && stat(candidate.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return dir;
    }
  }
  return "";
}

std::string DialogueOutput() {
  return "[1] feat:\t新的功能\n"
         "[2] fix:\t修补错误\n"
         "[3] docs:\t文档修改\n"
         "[4] style:\t格式变化\n"
         "[5] refactor:\t重构代码\n"
         "[6] perf:\t性能提高\n"
         "[7] test:\t测试用例\n"
         "[8] chore:\t构建变动\n"
         "选择或输入一个提交类型(必填): \n"
         "说明本次提交的影响范围(必填): \n"
         "对本次提交进行简短描述(必填): \n"
         "对本次提交进行完整描述(选填): \n"
         "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): \n"
         "如果本次提交针对某个issue, 列出关闭的issues(选填): \n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool IsMessageFileName(const std::string& name) {
  static const std::regex pattern("git_commit_(0|[1-9][0-9]{0,9})");
  std::smatch m;
  return std::regex_match(name, m, pattern) &&
         std::stoull(m[1].str()) <= 4294967295ull;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace git_e2e
