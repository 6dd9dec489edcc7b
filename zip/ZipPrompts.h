#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/DialogService.h"

// The questions the archive component asks when no event handler answers
// them, asked through the dialog service by the archiver's default handlers
// (ZipArchiverEvents), and the password prompt the windows install.
namespace vandrel::zip {

// Windows install one; without it no password is given.
struct ZipPrompts {
  // Returns true with value set when the user chose OK.
  std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> password;
};
void SetZipPrompts(ZipPrompts prompts);

// Asks a question through the dialog service, with the service's button
// words; defaultButton is the answer wherever nobody can answer (each caller
// writes why its default is the one).
QuestionButton AskZipQuestion(const std::string& text, std::vector<QuestionButton> buttons,
                              QuestionButton defaultButton, std::optional<QuestionButton> escapeButton = std::nullopt);
// Asks through the installed prompts; without them no password is given
// (false).
bool AskZipPassword(const std::string& caption, const std::string& prompt, std::string& value);

}  // namespace vandrel::zip
