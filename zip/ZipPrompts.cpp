#include "zip/ZipPrompts.h"

#include <utility>

namespace vandrel::zip {
namespace {

ZipPrompts& Prompts() {
  static ZipPrompts prompts;
  return prompts;
}

}  // namespace

void SetZipPrompts(ZipPrompts prompts) { Prompts() = std::move(prompts); }

int AskZipConfirm(const std::string& text, const std::vector<std::string>& buttons) {
  if (Prompts().confirm) return Prompts().confirm(text, buttons);
  return 0;
}

bool AskZipPassword(const std::string& caption, const std::string& prompt, std::string& value) {
  return Prompts().password && Prompts().password(caption, prompt, value);
}

}  // namespace vandrel::zip
