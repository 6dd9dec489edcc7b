#pragma once

#include <functional>
#include <string>
#include <vector>

// The questions the archive component asks when no event handler answers
// them: installed once by the windows, asked by the archiver's default
// handlers (ZipArchiverEvents).
namespace vandrel::zip {

// Windows install one (message boxes); without it the default button of each
// question holds.
struct ZipPrompts {
  // Returns the index of the chosen button.
  std::function<int(const std::string& text, const std::vector<std::string>& buttons)> confirm;
  // Returns true with value set when the user chose OK.
  std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> password;
};
void SetZipPrompts(ZipPrompts prompts);

// Asks through the installed prompts; without them the first (default)
// button answers.
int AskZipConfirm(const std::string& text, const std::vector<std::string>& buttons);
// Asks through the installed prompts; without them no password is given
// (false).
bool AskZipPassword(const std::string& caption, const std::string& prompt, std::string& value);

}  // namespace vandrel::zip
