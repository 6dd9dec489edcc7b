/*
 * Looks up the button string ids one by one; their order here decides which button gets which
 * word.
 */
#include "engine/DialogWords.h"

#include "engine/StringTable.h"

namespace vandrel {

QStringList DialogButtonWords() {
  QStringList words;
  for (int id : {strButtonOk, strButtonCancel, strButtonYes, strButtonNo, strButtonYesToAll, strButtonNoToAll,
                 strButtonAbort, strButtonRetry, strButtonIgnore})
    words << LoadStr(id);
  return words;
}

}  // namespace vandrel
