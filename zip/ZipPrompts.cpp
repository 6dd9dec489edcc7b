/*
 * Holds one process-wide set of prompt callbacks and passes questions on to the dialog service.
 */
#include "zip/ZipPrompts.h"

#include <utility>

namespace vandrel::zip {
namespace {

// Created on first use, so prompts can be installed even during static initialisation.
ZipPrompts& Prompts() {
  static ZipPrompts prompts;
  return prompts;
}

}  // namespace

void SetZipPrompts(ZipPrompts prompts) { Prompts() = std::move(prompts); }

QuestionButton AskZipQuestion(const std::string& text, std::vector<QuestionButton> buttons,
                              QuestionButton defaultButton, std::optional<QuestionButton> escapeButton) {
  Question question;
  question.text = QString::fromStdString(text);
  question.buttons = std::move(buttons);
  question.defaultButton = defaultButton;
  question.escapeButton = escapeButton;
  return Dialogs().Ask(question);
}

bool AskZipPassword(const std::string& caption, const std::string& prompt, std::string& value) {
  // The callback is tested first because calling an empty std::function throws.
  return Prompts().password && Prompts().password(caption, prompt, value);
}

}  // namespace vandrel::zip
