#pragma once

#include <QStringList>

// The string ids of the dialog service's button words, and the words for its installer.
namespace vandrel {

inline constexpr int kStrButtonOk = 17500;
inline constexpr int kStrButtonCancel = 17501;
inline constexpr int kStrButtonYes = 17502;
inline constexpr int kStrButtonNo = 17503;
inline constexpr int kStrButtonYesToAll = 17600;
inline constexpr int kStrButtonNoToAll = 17601;
inline constexpr int kStrButtonAbort = 17602;
inline constexpr int kStrButtonRetry = 17603;
inline constexpr int kStrButtonIgnore = 17604;

// The words of every QuestionButton, in its order, from the string table: what
// whoever installs a dialog service passes to it (HeadlessDialogService::SetButtonWords).
QStringList DialogButtonWords();

}  // namespace vandrel
