/*
 * Assembles a fixed notice from configured text and writes it unbuffered.
 */
#include "cli/about.h"

#include "about_config.h"
#include "base/io.h"

std::string AboutNotice() {
  constexpr const char* kRule = "----------------------------------------\n";
  // The macros must be string literals, since they join their neighbours at compile time.
  std::string notice = "welcome to our website " GIT_CMSG_WEBSITE "\n";
  notice += kRule;
  notice += "腾讯扣扣：" GIT_CMSG_QQ "\n";
  notice += "电子邮箱：" GIT_CMSG_EMAIL "\n";
  notice += kRule;
  notice += GIT_CMSG_COPYRIGHT "\n";
  return notice;
}

void Author() { WriteOut(AboutNotice()); }
