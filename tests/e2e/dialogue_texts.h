#pragma once

#include <string>
#include <string_view>

namespace ui_e2e {

// What the dialogue writes, spelled out here rather than taken from the
// program, so that a changed byte shows.
inline constexpr std::string_view kTypeList =
    "[1] feat:\t新的功能\n"
    "[2] fix:\t修补错误\n"
    "[3] docs:\t文档修改\n"
    "[4] style:\t格式变化\n"
    "[5] refactor:\t重构代码\n"
    "[6] perf:\t性能提高\n"
    "[7] test:\t测试用例\n"
    "[8] chore:\t构建变动\n";
inline constexpr std::string_view kTypePrompt = "选择或输入一个提交类型(必填): ";
inline constexpr std::string_view kScopePrompt = "说明本次提交的影响范围(必填): ";
inline constexpr std::string_view kSubjectPrompt = "对本次提交进行简短描述(必填): ";
inline constexpr std::string_view kBodyPrompt = "对本次提交进行完整描述(选填): ";
inline constexpr std::string_view kBreakingPrompt =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
inline constexpr std::string_view kClosesPrompt =
    "如果本次提交针对某个issue, 列出关闭的issues(选填): ";
static_assert(kTypePrompt.size() == 43 && kScopePrompt.size() == 43 &&
              kSubjectPrompt.size() == 43 && kBodyPrompt.size() == 43 &&
              kBreakingPrompt.size() == 117 && kClosesPrompt.size() == 68);

inline constexpr std::string_view kInputEnded = "输入已结束, 未提交\n";

// The usual run: type 2, scope, subject, two empty optional answers, #7.
inline constexpr std::string_view kTypicalAnswers = "2\nparser\nreject empty input\n\n\n#7\n";
inline constexpr std::string_view kTypicalMessage =
    "fix(parser): reject empty input\n\nCloses fix #7";

// A prompt answered through a pipe: nothing is echoed, the line feed after
// the answer ends the prompt's line.
inline std::string Turn(std::string_view prompt) { return std::string(prompt) + "\n"; }
inline std::string TypeTurn() { return std::string(kTypeList) + Turn(kTypePrompt); }

// Everything after the type question when each later question is answered once.
inline std::string LaterTurns() {
  return Turn(kScopePrompt) + Turn(kSubjectPrompt) + Turn(kBodyPrompt) + Turn(kBreakingPrompt) +
         Turn(kClosesPrompt);
}

}  // namespace ui_e2e
